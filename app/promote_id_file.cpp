// Writes the promote-id file into the machine-wide application-data folder.
// The folder is writable by every user, so the file is only ever written as
// a regular file of its own, never through a link. UI thread.
#include "app/promote_id_file.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "app/folder_grant.h"
#include "app/promote_id.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"

namespace {

// `folder` as the folder two levels up and the names of its parent and of
// itself; false when it has no two levels to name.
bool SplitLastTwo(const std::wstring& folder, std::wstring& root, std::vector<std::wstring>& names) {
  const std::wstring path = TrimEndSeparators(folder);
  const size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos || last == 0) return false;
  const size_t before = path.find_last_of(L"\\/", last - 1);
  if (before == std::wstring::npos || before + 1 == last || last + 1 == path.size()) return false;
  root = path.substr(0, before);
  names = {path.substr(before + 1, last - before - 1), path.substr(last + 1)};
  return true;
}

// Opens the file for writing without following a link; an existing file
// must be a regular disk file with no other name (no planted hard link).
ScopedHandle OpenOwnFile(const std::wstring& path, Logger& logger) {
  ScopedHandle file = CreatePlainFile(path.c_str(), GENERIC_WRITE, 0, ExistingFile::kReuse);
  if (file.is_valid()) return file;
  const DWORD error = GetLastError();
  if (error == ERROR_CANT_ACCESS_FILE) {
    logger.LogE(L"[MiniManager][WritePromoteId] file=%s is no regular file, not written", path.c_str());
  } else {
    logger.LogE(L"[MiniManager][WritePromoteId] open file=%s failed! error=%d", path.c_str(), error);
  }
  return ScopedHandle();
}

}  // namespace

bool GetPromoteIdFolder(const std::wstring& intlGameId, Logger& logger, std::wstring& folder) {
  // The id names one folder inside "intl_ua"; "..\.." or a path would leave it.
  if (!intlGameId.empty() && !IsPlainPromoteId(intlGameId)) {
    logger.LogE(L"[MiniManager][WritePromoteId] IntlGameID=%s is no plain file name, not written",
                intlGameId.c_str());
    return false;
  }
  // From the machine's registry through the shell, never from the
  // environment a parent hands down: the folder made here is machine-wide.
  wchar_t path[kPathUnits] = {};
  const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
  if (FAILED(result) || path[0] == L'\0') {
    logger.LogE(L"[MiniManager][WritePromoteId] get ProgramData path failed! error=0x%08x",
                static_cast<unsigned>(result));
    return false;
  }
  folder = PathJoin(path, L"intl_ua");
  if (!intlGameId.empty()) folder = PathJoin(folder, intlGameId);
  return true;
}

bool WritePromoteIdFile(const std::wstring& folder, const std::wstring& promoteId, Logger& logger) {
  if (!IsPlainPromoteId(promoteId)) {
    logger.LogE(L"[MiniManager][WritePromoteId] promote_id=%s is no plain file name, not written",
                promoteId.c_str());
    return false;
  }
  std::wstring root;
  std::vector<std::wstring> names;
  if (!SplitLastTwo(folder, root, names)) {
    logger.LogE(L"[MiniManager][WritePromoteId] dir=%s has no parent folder, not written", folder.c_str());
    return false;
  }
  // The folder and its parent stay held, so neither can be swapped for a
  // link until the file is written.
  CreateDirectoryRecursive(root.c_str());
  HeldFolders held;
  if (!MakePlainFolders(root, names, held)) {
    const DWORD error = GetLastError();
    if (error == ERROR_CANT_ACCESS_FILE) {
      logger.LogE(L"[MiniManager][WritePromoteId] dir=%s is a link, not written", folder.c_str());
    } else {
      logger.LogE(L"[MiniManager][WritePromoteId] get create dir=%s failed! error=%d", folder.c_str(), error);
    }
    return false;
  }
  // The launcher, unelevated, rewrites the file later; a folder that was
  // already there keeps the rights it has.
  if (held.madeLast) GrantPlayerModify(folder, logger);
  const std::wstring path = PathJoin(folder, promoteId + kPromoteIdFileSuffix);
  ScopedHandle file = OpenOwnFile(path, logger);
  if (!file.is_valid()) return false;
  std::string bytes;
  WideToUtf8String(promoteId, bytes);
  DWORD written = 0;
  const bool ok = SetEndOfFile(file.get()) &&
                  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  if (!ok) {
    logger.LogE(L"[MiniManager][WritePromoteId] write promote_id=%s len=%d failed!", promoteId.c_str(),
                static_cast<int>(written));
  }
  return ok;
}
