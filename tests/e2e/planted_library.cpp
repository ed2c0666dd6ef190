// A library planted beside the program under the name of a system library
// (built once per name): whichever process loads it leaves
// "<its file name>.loaded" beside it, a line naming that process.
#include <windows.h>

#include "common/scoped_handle.h"

namespace {

constexpr DWORD kPathUnits = 1024;

void LeaveMarker(HINSTANCE self) {
  wchar_t marker[kPathUnits + 8];
  const DWORD length = GetModuleFileNameW(self, marker, kPathUnits);
  if (length == 0 || length >= kPathUnits) return;
  lstrcatW(marker, L".loaded");
  wchar_t process[kPathUnits];
  const DWORD processLength = GetModuleFileNameW(nullptr, process, kPathUnits);
  if (processLength == 0 || processLength >= kPathUnits) return;
  char line[4 * kPathUnits];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, process, -1, line, sizeof(line) - 1, nullptr, nullptr);
  if (bytes <= 0) return;
  line[bytes - 1] = '\n';
  ScopedHandle file(CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return;
  DWORD written = 0;
  WriteFile(file.get(), line, static_cast<DWORD>(bytes), &written, nullptr);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
  return TRUE;
}
