// Deletes a folder tree entry by entry, depth first without recursion, so a
// deep tree cannot exhaust the stack. Every folder on the way down stays
// open without delete sharing until it is empty, so its path keeps naming
// the folder that was checked. Any thread; the UI thread uses it while
// quitting.
#include "app/install_dir_remover.h"

#include <windows.h>
#include <shlwapi.h>

#include <utility>
#include <vector>

#include "app/folder_identity.h"
#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

const LinkStandIns* g_linkStandIns = nullptr;

bool IsLinkStandIn(const std::wstring& path) {
  return g_linkStandIns && g_linkStandIns->isLink && g_linkStandIns->isLink(path);
}

// The full path, with the "\\?\" prefix that lifts the 260-character limit.
bool ExtendedFullPath(const std::wstring& path, std::wstring& out) {
  const DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (units == 0) return false;
  std::wstring full(units, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), units, &full[0], nullptr);
  if (length == 0 || length >= units) return false;
  full.resize(length);
  if (PathIsRootW(full.c_str()) || PathIsUNCServerShareW(full.c_str())) return false;
  if (full.compare(0, 4, L"\\\\?\\") == 0) {
    out = full;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    out = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    out = L"\\\\?\\" + full;
  }
  while (out.size() > 7 && out.back() == L'\\') out.pop_back();
  return true;
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Opens an entry itself, not what a link or junction at its end points to.
// Data access is asked for because only such an open records its share
// mode: without delete sharing nobody can rename, remove or replace the
// entry while the handle is open.
ScopedHandle OpenEntry(const std::wstring& path) {
  return ScopedHandle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD HandleAttributes(HANDLE handle, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return INVALID_FILE_ATTRIBUTES;
  if (IsLinkStandIn(path)) info.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return info.dwFileAttributes;
}

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A file with a name elsewhere too (a hard link someone put in the folder):
// its data and its read-only flag are not only this folder's.
bool HasOtherNames(HANDLE handle, DWORD attributes) {
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks > 1;
}

// Removes one entry that is not a folder to descend into. `held` is the
// entry's own handle, if any: while it is open the read-only flag is cleared
// on the very entry that was checked. A link's flag is left: clearing it
// would change what the link points to. Removal by name never follows a
// link at the end of the path.
bool RemoveEntry(const std::wstring& path, DWORD attributes, ScopedHandle held) {
  const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (held.is_valid() && !isLink && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  held.reset();  // our own handle shares no delete access
  if (isLink && IsLinkStandIn(path)) return g_linkStandIns->removeLink && g_linkStandIns->removeLink(path);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str()) != FALSE;
  return DeleteFileW(path.c_str()) != FALSE;
}

// A folder being emptied: held open, and its listing.
struct HeldFolder {
  std::wstring path;
  ScopedHandle handle;
  DWORD attributes = 0;
  ScopedFindHandle find;
  bool listed = false;
};

class TreeRemover {
 public:
  TreeRemover(Logger& logger, const FolderHeldHook& onHeld) : m_logger(logger), m_onHeld(onHeld) {}

  void Run(const std::wstring& root, ScopedHandle rootHandle, DWORD attributes) {
    Hold(root, std::move(rootHandle), attributes);
    while (!m_held.empty()) {
      WIN32_FIND_DATAW entry;
      if (!NextEntry(m_held.back(), entry)) {
        RemoveEmptied(m_held.back());
        m_held.pop_back();
        continue;
      }
      if (IsDotEntry(entry.cFileName)) continue;
      Visit(m_held.back().path + L"\\" + entry.cFileName, entry.dwFileAttributes);
    }
  }

 private:
  void Hold(const std::wstring& path, ScopedHandle handle, DWORD attributes) {
    HeldFolder folder;
    folder.path = path;
    folder.handle = std::move(handle);
    folder.attributes = attributes;
    m_held.push_back(std::move(folder));
    if (m_onHeld) m_onHeld(path);
  }

  bool NextEntry(HeldFolder& folder, WIN32_FIND_DATAW& entry) {
    if (folder.listed) return FindNextFileW(folder.find.get(), &entry) != FALSE;
    folder.listed = true;
    folder.find.reset(FindFirstFileW((folder.path + L"\\*").c_str(), &entry));
    Check(folder.find.is_valid(), folder.path);
    return folder.find.is_valid();
  }

  // What the entry is comes from its own handle: the listing may be older
  // than a rename that put a link in a folder's place.
  void Visit(const std::wstring& path, DWORD listedAttributes) {
    ScopedHandle handle = OpenEntry(path);
    if (!handle.is_valid()) {
      // Unchecked, it is never entered; a file or link is still removed by name.
      if (IsRealFolder(listedAttributes)) {
        Check(false, path);
      } else {
        Check(RemoveEntry(path, listedAttributes, ScopedHandle()), path);
      }
      return;
    }
    const DWORD attributes = HandleAttributes(handle.get(), path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      Check(false, path);
    } else if (IsRealFolder(attributes)) {
      Hold(path, std::move(handle), attributes);
    } else if (HasOtherNames(handle.get(), attributes)) {
      Leave(path);
    } else {
      Check(RemoveEntry(path, attributes, std::move(handle)), path);
    }
  }

  void RemoveEmptied(HeldFolder& folder) {
    folder.find.reset();
    if (folder.attributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(folder.path.c_str(), folder.attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    folder.handle.reset();
    Check(RemoveDirectoryW(folder.path.c_str()) != FALSE, folder.path);
  }

  // The entry stays as it is, and with it the folders holding it.
  void Leave(const std::wstring& path) {
    if (m_failed) return;
    m_failed = true;
    m_logger.LogE(L"[MiniManager]remove path=%s left: the file has another name", path.c_str());
  }

  void Check(bool ok, const std::wstring& path) {
    if (ok || m_failed) return;
    const DWORD error = GetLastError();
    m_failed = true;
    m_logger.LogE(L"[MiniManager]remove path=%s failed! error=%d", path.c_str(), static_cast<int>(error));
  }

  Logger& m_logger;
  const FolderHeldHook& m_onHeld;
  std::vector<HeldFolder> m_held;  // the folders from the root down to the one being emptied
  bool m_failed = false;
};

void LogFailure(Logger& logger, const std::wstring& path) {
  const DWORD error = GetLastError();
  logger.LogE(L"[MiniManager]remove dir=%s failed! error=%d", path.c_str(), static_cast<int>(error));
}

// `expected`, when given, is compared with the folder the held handle is
// open on, so the check and the removal meet the same folder.
bool RemoveTree(const std::wstring& path, const FolderIdentity* expected, Logger& logger,
                const FolderHeldHook& onHeld) {
  std::wstring root;
  if (path.empty() || !ExtendedFullPath(path, root)) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: no folder of its own", path.c_str());
    return false;
  }
  ScopedHandle handle = OpenEntry(root);
  if (!handle.is_valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    LogFailure(logger, path);
    return false;
  }
  if (expected && !SameFolder(*expected, IdentityOfHandle(handle.get()))) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: not the folder this run made", path.c_str());
    return false;
  }
  const DWORD attributes = HandleAttributes(handle.get(), root);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    LogFailure(logger, path);
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: not a folder", path.c_str());
    return false;
  }
  if (IsRealFolder(attributes)) {
    TreeRemover(logger, onHeld).Run(root, std::move(handle), attributes);
  } else if (!RemoveEntry(root, attributes, std::move(handle))) {
    LogFailure(logger, path);
  }
  return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// One folder of `RemoveMadeParents`: true when it is gone.
bool RemoveEmptyMadeFolder(const MadeFolder& folder, Logger& logger) {
  std::wstring path;
  if (folder.path.empty() || !ExtendedFullPath(folder.path, path)) return false;
  ScopedHandle handle = OpenEntry(path);
  if (!handle.is_valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (!SameFolder(folder.identity, IdentityOfHandle(handle.get())) ||
      !IsRealFolder(HandleAttributes(handle.get(), path))) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: not the folder this run made", folder.path.c_str());
    return false;
  }
  handle.reset();  // our own handle shares no delete access
  // Removal by name fails for a folder with anything in it, which stays.
  if (RemoveDirectoryW(path.c_str())) return true;
  LogFailure(logger, folder.path);
  return false;
}

}  // namespace

void RemoveMadeParents(const std::vector<MadeFolder>& parents, Logger& logger) {
  for (const MadeFolder& folder : parents) {
    if (!RemoveEmptyMadeFolder(folder, logger)) return;
  }
}

bool RemoveDirectoryTree(const std::wstring& path, Logger& logger, const FolderHeldHook& onHeld) {
  return RemoveTree(path, nullptr, logger, onHeld);
}

bool RemoveRecordedFolder(const std::wstring& path, const FolderIdentity& expected, Logger& logger,
                          const FolderHeldHook& onHeld) {
  return RemoveTree(path, &expected, logger, onHeld);
}

void SetLinkStandInsForTest(const LinkStandIns* standIns) { g_linkStandIns = standIns; }
