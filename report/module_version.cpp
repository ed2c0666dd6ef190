// Reads a file's version resource; any thread.
#include "report/module_version.h"

#include <windows.h>

#include <cwchar>
#include <vector>

bool GetModuleFileVersion(const wchar_t* path, uint16_t* major, uint16_t* minor, uint16_t* build,
                          uint16_t* revision) {
  if (path == nullptr) return false;
  wchar_t file[MAX_PATH] = {};
  // Paths longer than MAX_PATH-1 units are cut there. The zero-filled buffer keeps the copy
  // NUL-terminated.
  wcsncpy(file, path, MAX_PATH - 1);
  DWORD ignored = 0;
  // 0 means the file has no version resource or could not be read.
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(file, 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  // The root block "\\" is the VS_FIXEDFILEINFO. Its size is checked before any field is read.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || info == nullptr ||
      infoSize < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  *major = HIWORD(info->dwFileVersionMS);
  *minor = LOWORD(info->dwFileVersionMS);
  *build = HIWORD(info->dwFileVersionLS);
  *revision = LOWORD(info->dwFileVersionLS);
  // For example, dwFileVersionMS 0x00030001 gives major 3 and minor 1.
  return true;
}
