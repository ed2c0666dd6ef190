// Deletes a folder tree entry by entry, depth first without recursion, so a
// deep tree cannot exhaust the stack. Any thread; the UI thread uses it
// while quitting.
#include "app/install_dir_remover.h"

#include <windows.h>
#include <shlwapi.h>

#include <utility>
#include <vector>

#include "common/logger.h"

namespace {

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

// Removes one entry that is not a folder to descend into. A link's read-only
// flag is left: clearing it would change what the link points to.
bool RemoveEntry(const std::wstring& path, DWORD attributes) {
  const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!isLink && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str()) != FALSE;
  return DeleteFileW(path.c_str()) != FALSE;
}

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

class TreeRemover {
 public:
  explicit TreeRemover(Logger& logger) : m_logger(logger) {}

  void Run(const std::wstring& root) {
    std::vector<std::pair<std::wstring, bool>> pending{{root, false}};  // folder, already emptied
    while (!pending.empty()) {
      std::pair<std::wstring, bool> folder = std::move(pending.back());
      pending.pop_back();
      if (folder.second) {
        Check(RemoveEntry(folder.first, GetFileAttributesW(folder.first.c_str())), folder.first);
        continue;
      }
      pending.emplace_back(folder.first, true);
      EmptyFolder(folder.first, pending);
    }
  }

 private:
  // Deletes the files and links of `folder`, queueing its real sub-folders.
  void EmptyFolder(const std::wstring& folder, std::vector<std::pair<std::wstring, bool>>& pending) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      Check(false, folder);
      return;
    }
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      const std::wstring child = folder + L"\\" + entry.cFileName;
      if (IsRealFolder(entry.dwFileAttributes)) {
        pending.emplace_back(child, false);
      } else {
        Check(RemoveEntry(child, entry.dwFileAttributes), child);
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }

  void Check(bool ok, const std::wstring& path) {
    if (ok || m_failed) return;
    const DWORD error = GetLastError();
    m_failed = true;
    m_logger.LogE(L"[MiniManager]remove path=%s failed! error=%d", path.c_str(), static_cast<int>(error));
  }

  Logger& m_logger;
  bool m_failed = false;
};

}  // namespace

bool RemoveDirectoryTree(const std::wstring& path, Logger& logger) {
  std::wstring root;
  if (path.empty() || !ExtendedFullPath(path, root)) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: no folder of its own", path.c_str());
    return false;
  }
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    logger.LogE(L"[MiniManager]remove dir=%s failed! error=%d", path.c_str(), static_cast<int>(error));
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    logger.LogE(L"[MiniManager]remove dir=%s refused: not a folder", path.c_str());
    return false;
  }
  if (IsRealFolder(attributes)) {
    TreeRemover(logger).Run(root);
  } else if (!RemoveEntry(root, attributes)) {
    const DWORD error = GetLastError();
    logger.LogE(L"[MiniManager]remove dir=%s failed! error=%d", path.c_str(), static_cast<int>(error));
  }
  return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}
