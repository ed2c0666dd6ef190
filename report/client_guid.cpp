// The client GUID file; UI thread (the reporter's start-up).
#include "report/client_guid.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "common/com_owners.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"

namespace {

constexpr DWORD kGuidValueUnits = 1024;
const wchar_t kGuidFolder[] = L"Corvane";
const wchar_t kGuidSubfolder[] = L"Velmoor";
const wchar_t kGuidFileName[] = L"Common.ini";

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

// Writes the GUID only where the file is the program's own: its folders
// made where missing and held, neither a link nor a junction, and the file
// new or a plain file with one name. The file is held too, without delete
// sharing, so its name stays on it while the profile call opens it by name.
void StoreGuid(const std::wstring& appData, const std::wstring& file, const std::wstring& guid) {
  HeldFolders folders;
  if (!MakePlainFolders(appData, {kGuidFolder, kGuidSubfolder}, folders)) {
    const DWORD error = GetLastError();
    LogMsg(kLogE, "ClientGuid", "GUID folder under %s not used, error %lu, GUID not stored",
           WideToUtf8(appData.c_str()).c_str(), error);
    return;
  }
  const ScopedHandle held =
      CreatePlainFile(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, ExistingFile::kReuse);
  if (!held.is_valid()) {
    const DWORD error = GetLastError();
    LogMsg(kLogE, "ClientGuid", "GUID file %s is no plain file with one name, error %lu, GUID not stored",
           WideToUtf8(file.c_str()).c_str(), error);
    return;
  }
  if (!WritePrivateProfileStringW(L"QOS", L"GUID", guid.c_str(), file.c_str())) {
    const DWORD error = GetLastError();
    LogMsg(kLogE, "ClientGuid", "GUID not stored in %s, error %lu", WideToUtf8(file.c_str()).c_str(), error);
  }
}

std::wstring GuidFileIn(const std::wstring& appData) {
  return appData + L"\\" + kGuidFolder + L"\\" + kGuidSubfolder + L"\\" + kGuidFileName;
}

}  // namespace

std::wstring GetClientGuidFile() {
  const std::wstring appData = AppDataDir();
  return appData.empty() ? L"" : GuidFileIn(appData);
}

std::string GetClientGuid() {
  const std::wstring appData = AppDataDir();
  if (appData.empty()) return "";
  const std::wstring file = GuidFileIn(appData);
  std::wstring guid;
  if (FileExists(file)) {
    wchar_t value[kGuidValueUnits] = {};
    GetPrivateProfileStringW(L"QOS", L"GUID", L"", value, kGuidValueUnits, file.c_str());
    guid = value;
  }
  if (guid.empty()) {
    guid = NewBracedGuid();
    StoreGuid(appData, file, guid);
  }
  std::string utf8;
  WideToUtf8String(guid, utf8);
  return utf8;
}

void SetAppDataDirForTest(const std::wstring& folder) { AppDataOverride() = folder; }
