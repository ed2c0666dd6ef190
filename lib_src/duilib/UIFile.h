// Whole-file reads of the kit (skin archive, skin folder, absolute paths).
#pragma once

#include <windows.h>

#include <string>

namespace DuiLib {

// False when the file cannot be opened or read, or holds more than
// `maxBytes` (GetLastError() then gives ERROR_FILE_TOO_LARGE and nothing of
// its size is allocated); bytes is then unchanged.
bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD maxBytes = MAXDWORD - 1);

}  // namespace DuiLib
