// Writing into a folder that less trusted programs can change (the one
// beside the executable and its "Logs"): a folder is used only when it is a
// real folder, not a link or junction to somewhere else, and is held open
// without delete sharing, so that nobody can rename, remove or replace it
// while the handle lives. Files in it are written only when they are new or
// plain files with no other name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/scoped_handle.h"

// The folder itself, held; a link at the end of the path is not followed.
// Invalid, with the error in GetLastError, when the path is missing, is no
// folder, or is a link or junction (ERROR_CANT_ACCESS_FILE).
ScopedHandle HoldPlainFolder(const wchar_t* path);

enum class ExistingFile { kRefuse, kReuse };

// Creates the file new. With kReuse a file of that name already there is
// opened as it stands (never truncated) when it is a plain file with one
// name; a link, a hard-linked file or a device is refused
// (ERROR_CANT_ACCESS_FILE).
ScopedHandle CreatePlainFile(const wchar_t* path, DWORD access, DWORD share, ExistingFile existing);

// A plain file with one name: not a link, folder or hard-linked file.
bool IsPlainFile(const wchar_t* path);

// Deletes the file only when it is a plain file with one name; false when
// it is anything else or cannot be deleted.
bool DeletePlainFile(const wchar_t* path);

// Folders below `root`, one per name, each made when missing and held, from
// the top down. A link or junction on the way, or a name taken by a file,
// is refused (ERROR_CANT_ACCESS_FILE) and nothing below it is made; `root`
// itself is neither made nor held. False with the error in GetLastError.
struct HeldFolders {
  std::vector<ScopedHandle> handles;  // from the top down
  bool madeLast = false;              // the last folder was made by this call
};
bool MakePlainFolders(const std::wstring& root, const std::vector<std::wstring>& names, HeldFolders& held);

// A new file beside `path` for a write that then replaces it, in a folder
// the caller holds: `path` + `suffix`, or, when that name is taken by
// anything but a plain file with one name, `path` + ".1" + `suffix` up to
// ".7": a taken name is never followed or deleted. A plain file of the name
// (left by an earlier run) is deleted first. `created` receives the name
// used; invalid, with the error in GetLastError, when no name was free.
ScopedHandle CreateFileBeside(const std::wstring& path, const wchar_t* suffix, DWORD access, DWORD share,
                              std::wstring& created);
