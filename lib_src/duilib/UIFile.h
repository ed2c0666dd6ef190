// Whole-file reads of the kit (skin archive, skin folder, pictures on disk).
#pragma once

#include <windows.h>

#include <string>

namespace DuiLib {

// Most bytes one file of the skin source (an entry of the archive or a file
// of the skin folder) or one picture the program names by path may hold:
// far above any skin, image or language file, and small enough that reading
// and parsing one stays cheap even in a 32-bit process.
constexpr DWORD kMaxSkinFileBytes = 1024 * 1024;

// False when the file cannot be opened or read, or holds more than
// `maxBytes` (GetLastError() then gives ERROR_FILE_TOO_LARGE and nothing of
// its size is allocated); bytes is then unchanged.
bool ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD maxBytes = MAXDWORD - 1);

}  // namespace DuiLib
