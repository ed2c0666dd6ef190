// Counts the bytes under a folder without recursion and without following
// links, so neither a deep tree nor a junction loop can hold the check.
#include "app/held_bytes.h"

#include <windows.h>

#include <vector>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

uint64_t CountHeldBytes(const std::wstring& folder, Logger& logger, uint32_t maxEntries) {
  const DWORD rootAttributes = GetFileAttributesW(folder.c_str());
  // The root must be a folder that exists and is no link. Anything else yields 0 before a single
  // entry is listed.
  if (rootAttributes == INVALID_FILE_ATTRIBUTES || !(rootAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      IsLink(rootAttributes)) {
    return 0;
  }
  uint64_t bytes = 0;
  uint32_t entries = 0;
  // This is a stack of folders still to list: popping from the back walks the tree depth first,
  // with no recursion.
  std::vector<std::wstring> pending(1, folder);
  while (!pending.empty()) {
    const std::wstring current = pending.back();
    pending.pop_back();
    WIN32_FIND_DATAW entry;
    ScopedFindHandle find(FindFirstFileW((current + L"\\*").c_str(), &entry));
    // A folder that cannot be listed adds nothing, and the walk goes on with the rest.
    if (!find.is_valid()) continue;  // unreadable: counts as nothing held
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      // Folders and links count toward the limit as well as files. With maxEntries 3, the fourth
      // entry met stops the walk, and the bytes summed so far are returned.
      if (++entries > maxEntries) {
        logger.LogE(L"[StageSelectDir]count held bytes dir=%s stopped after %u entries", folder.c_str(),
                    static_cast<unsigned>(maxEntries));
        return bytes;
      }
      // A link is neither entered nor counted, even when it is a file link.
      if (IsLink(entry.dwFileAttributes)) continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        pending.push_back(current + L"\\" + entry.cFileName);
      } else {
        // The high part is shifted up 32 bits: high 1 with low 0 gives 4294967296 bytes.
        bytes += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      }
    } while (FindNextFileW(find.get(), &entry));
  }
  return bytes;
}
