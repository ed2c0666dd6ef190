// Bounded printf-style formatting on msvcrt's _vsnwprintf/_vsnprintf, which
// leave no NUL when they cut; every caller gets one.
#include "common/format.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Every Format*V call ends here, which turns the msvcrt formatters' result into one rule: the
// count of characters written, or -1 with the text cut to count - 1 characters and NUL-terminated.
// A null buffer or zero count gives -1 and nothing is touched. StringPrintfW and StringPrintfA
// call the V forms through GrowAndFormat until the text fits.
template <typename Char, typename Formatter>
int BoundedFormat(Formatter format, Char* buffer, size_t count, const Char* pattern, va_list args) {
  if (!buffer || count == 0) return -1;
  int written = format(buffer, count, pattern, args);
  // A result equal to count filled the buffer with no room for the NUL, so it counts as cut: with
  // count 4, "abcd" returns 4 from msvcrt, leaves "abc" and gives -1.
  if (written < 0 || static_cast<size_t>(written) >= count) {
    buffer[count - 1] = Char(0);
    return -1;
  }
  return written;
}

}  // namespace

int FormatWideV(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  return BoundedFormat<wchar_t>(_vsnwprintf, buffer, count, format, args);
}

int FormatWide(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int written = FormatWideV(buffer, count, format, args);
  va_end(args);
  return written;
}

int FormatNarrowV(char* buffer, size_t count, const char* format, va_list args) {
  return BoundedFormat<char>(_vsnprintf, buffer, count, format, args);
}

int FormatNarrow(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = FormatNarrowV(buffer, count, format, args);
  va_end(args);
  return written;
}

namespace {

template <typename Char, typename Formatter>
std::basic_string<Char> GrowAndFormat(Formatter formatV, const Char* format, va_list args) {
  std::vector<Char> buffer(256);
  for (;;) {
    va_list copy;
    // Each attempt reads the arguments from its own copy, because a va_list that was read once
    // cannot be read again.
    va_copy(copy, args);
    int written = formatV(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (written >= 0) return std::basic_string<Char>(buffer.data(), written);
    // Sizes go 256, 1024 and on, quadrupling up to 16777216 (2^24) units; at that size the text,
    // cut and NUL-terminated by BoundedFormat, is returned as it stands.
    if (buffer.size() >= (1u << 24)) return std::basic_string<Char>(buffer.data());
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

std::wstring StringPrintfW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = GrowAndFormat<wchar_t>(FormatWideV, format, args);
  va_end(args);
  return text;
}

std::string StringPrintfA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = GrowAndFormat<char>(FormatNarrowV, format, args);
  va_end(args);
  return text;
}
