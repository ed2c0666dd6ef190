// Whole-file reads of the kit (skin archive, skin folder, absolute paths).
#pragma once

#include <string>

namespace DuiLib {

// False when the file cannot be opened or read; bytes is then unchanged.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

}  // namespace DuiLib
