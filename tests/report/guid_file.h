// Reads the client GUID file the way a second program would.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring ReadGuidValue(const std::wstring& file) {
  wchar_t value[128] = {};
  GetPrivateProfileStringW(L"QOS", L"GUID", L"", value, 128, file.c_str());
  return value;
}
