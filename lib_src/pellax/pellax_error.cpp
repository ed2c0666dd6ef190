// Error text and last-error word of the serialisation runtime.
#include "lib_src/pellax/pellax_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lib_src/pellax/pellax.h"

namespace pellax {
namespace {

char g_errorText[PELLAX_ERROR_TEXT_SIZE];
int32_t g_lastError = 0;

}  // namespace

char* ErrorBuffer() {
  g_errorText[PELLAX_ERROR_TEXT_SIZE - 1] = 0;
  return g_errorText;
}

void ClearError() { ErrorBuffer()[0] = 0; }

void AppendError(const char* format, ...) {
  char* text = ErrorBuffer();
  size_t used = strlen(text);
  size_t room = PELLAX_ERROR_TEXT_SIZE - 1 - used;
  if (room == 0) return;
  va_list args;
  va_start(args, format);
  // msvcrt's vsnprintf may leave a cut result unterminated; the final byte is
  // reset below and by every fetch.
  vsnprintf(text + used, room + 1, format, args);
  va_end(args);
  text[PELLAX_ERROR_TEXT_SIZE - 1] = 0;
}

void SetLastError(int32_t code) { g_lastError = code; }

}  // namespace pellax

const char* pellax_error_text() { return pellax::ErrorBuffer(); }

int32_t pellax_last_error() { return pellax::g_lastError; }
