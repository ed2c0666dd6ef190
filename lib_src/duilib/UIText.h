// UTF-8 and UTF-16 conversions of the kit (skin files are UTF-8).
#pragma once

#include <string>

namespace DuiLib {

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace DuiLib
