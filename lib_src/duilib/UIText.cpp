// Code-page conversions through the Win32 API; any thread.
#include "lib_src/duilib/UIText.h"

#include <windows.h>

namespace DuiLib {

std::wstring Utf8ToWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call passes no buffer and gets back the number of UTF-16 units needed. Because the
  // length is explicit, no terminator is counted.
  const int count =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // A failed conversion gives an empty string, the same as empty input.
  if (count <= 0) return std::wstring();
  // The string is sized exactly to the count, so the result carries no trailing NUL of its own.
  std::wstring wide(count, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], count);
  return wide;
}

// Works like Utf8ToWide: a sizing call, then a conversion into a string of exactly that many
// bytes.
std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string utf8(count, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], count,
                        nullptr, nullptr);
  return utf8;
}

}  // namespace DuiLib
