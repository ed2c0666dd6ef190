// Writes the promote-id file into the machine-wide application-data folder.
// The folder is writable by every user, so the file is only ever written as
// a regular file of its own, never through a link. UI thread.
#include "app/promote_id_file.h"

#include <windows.h>
#include <shlwapi.h>

#include "app/folder_grant.h"
#include "app/promote_id.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"

namespace {

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Opens the file for writing without following a link; an existing file
// must be a regular disk file with no other name (no planted hard link).
ScopedHandle OpenOwnFile(const std::wstring& path, Logger& logger) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.is_valid()) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager][WritePromoteId] open file=%s failed! error=%d", path.c_str(), error);
    return ScopedHandle();
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks != 1) {
    logger.LogE(L"[MiniManager][WritePromoteId] file=%s is no regular file, not written", path.c_str());
    return ScopedHandle();
  }
  return file;
}

}  // namespace

bool GetPromoteIdFolder(const std::wstring& intlGameId, Logger& logger, std::wstring& folder) {
  wchar_t path[kPathUnits] = {};
  if (!ReadEnvironmentPath(L"ProgramData", path)) {
    if (!ReadEnvironmentPath(L"ALLUSERSPROFILE", path) || !PathAppendW(path, L"Application Data")) {
      const DWORD error = GetLastError();
      logger.LogE(L"[MiniManager][WritePromoteId] get ProgramData path failed! error=%d", error);
      return false;
    }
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
  const bool made = !PathIsDirectoryW(folder.c_str());
  if (made && !CreateDirectoryRecursive(folder.c_str())) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager][WritePromoteId] get create dir=%s failed! error=%d", folder.c_str(), error);
    return false;
  }
  wchar_t parent[kPathUnits] = {};
  if (IsLink(folder) || (GetParentDir(folder.c_str(), parent) && IsLink(parent))) {
    logger.LogE(L"[MiniManager][WritePromoteId] dir=%s is a link, not written", folder.c_str());
    return false;
  }
  // The launcher, unelevated, rewrites the file later; a folder that was
  // already there keeps the rights it has.
  if (made) GrantPlayerModify(folder, logger);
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
