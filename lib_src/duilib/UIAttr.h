// Parsing of skin attribute values: colours, rectangles, sizes, booleans.
#pragma once

#include <windows.h>

#include <string>

namespace DuiLib {

// "#AARRGGBB" or "#RRGGBB" (opaque); anything else gives 0 (transparent).
DWORD ParseColor(const std::wstring& text);
// "l,t,r,b": missing parts stay 0.
RECT ParseRect(const std::wstring& text);
// "cx,cy"
SIZE ParseSize(const std::wstring& text);
bool ParseBool(const std::wstring& text);
int ParseInt(const std::wstring& text);
bool EqualsNoCase(const std::wstring& a, const wchar_t* b);
std::wstring ToLower(std::wstring text);

}  // namespace DuiLib
