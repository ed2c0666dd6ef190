// The client GUID file; UI thread (the reporter's start-up).
#include "report/client_guid.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "common/com_owners.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

constexpr DWORD kGuidValueUnits = 1024;
const wchar_t kGuidFileName[] = L"Corvane\\Velmoor\\Common.ini";

std::wstring& AppDataOverride() {
  static std::wstring folder;
  return folder;
}

std::wstring AppDataDir() {
  if (!AppDataOverride().empty()) return AppDataOverride();
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder))) {
    return L"";
  }
  return folder;
}

std::wstring NewBracedGuid() {
  wchar_t text[39] = {};
  const ScopedComInit com;
  GUID guid;
  if (SUCCEEDED(CoCreateGuid(&guid))) StringFromGUID2(guid, text, 39);
  return text;
}

}  // namespace

std::wstring GetClientGuidFile() {
  const std::wstring folder = AppDataDir();
  if (folder.empty()) return L"";
  return folder + L"\\" + kGuidFileName;
}

std::string GetClientGuid() {
  const std::wstring file = GetClientGuidFile();
  if (file.empty()) return "";
  const bool exists = FileExists(file);
  std::wstring guid;
  if (exists) {
    wchar_t value[kGuidValueUnits] = {};
    GetPrivateProfileStringW(L"QOS", L"GUID", L"", value, kGuidValueUnits, file.c_str());
    guid = value;
  }
  if (guid.empty()) {
    guid = NewBracedGuid();
    if (!exists) CreateParentDirectories(file.c_str());
    WritePrivateProfileStringW(L"QOS", L"GUID", guid.c_str(), file.c_str());
  }
  std::string utf8;
  WideToUtf8String(guid, utf8);
  return utf8;
}

void SetAppDataDirForTest(const std::wstring& folder) { AppDataOverride() = folder; }
