// Attribute value parsing for the dialog builder and SetAttribute.
#include "lib_src/duilib/UIAttr.h"

#include <cwchar>
#include <cwctype>

namespace DuiLib {

DWORD ParseColor(const std::wstring& text) {
  if (text.size() < 2 || text[0] != L'#') return 0;
  const std::wstring hex = text.substr(1);
  // Six digits get full alpha: "#102030" gives 0xFF102030; eight are taken as written.
  if (hex.size() != 6 && hex.size() != 8) return 0;
  for (wchar_t c : hex) {
    // Checked first because wcstoul alone would also take a sign, leading spaces or a "0x" prefix.
    if (!iswxdigit(c)) return 0;
  }
  DWORD value = static_cast<DWORD>(wcstoul(hex.c_str(), nullptr, 16));
  if (hex.size() == 6) value |= 0xFF000000;
  return value;
}

static void ParseInts(const std::wstring& text, LONG* out, int count) {
  const wchar_t* p = text.c_str();
  for (int i = 0; i < count && *p; ++i) {
    wchar_t* end = nullptr;
    out[i] = wcstol(p, &end, 10);
    // A part that is no number stops parsing: "1,x,3" fills only the first value, and the rest
    // keep the caller's zeros.
    if (end == p) break;
    // Skips any run of commas and spaces, so "1, 2,,3" gives 1, 2, 3.
    p = end;
    while (*p == L',' || *p == L' ') ++p;
  }
}

RECT ParseRect(const std::wstring& text) {
  LONG v[4] = {0, 0, 0, 0};
  ParseInts(text, v, 4);
  return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(const std::wstring& text) {
  LONG v[2] = {0, 0};
  ParseInts(text, v, 2);
  return SIZE{v[0], v[1]};
}

// Only "true" in any case, or "1"; anything else, "yes" included, is false.
bool ParseBool(const std::wstring& text) { return EqualsNoCase(text, L"true") || text == L"1"; }

int ParseInt(const std::wstring& text) { return static_cast<int>(wcstol(text.c_str(), nullptr, 10)); }

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

std::wstring ToLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

}  // namespace DuiLib
