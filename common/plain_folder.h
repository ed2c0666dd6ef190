// Writing into a folder that less trusted programs can change (the one
// beside the executable and its "Logs"): a folder is used only when it is a
// real folder, not a link or junction to somewhere else, and is held open
// without delete sharing, so that nobody can rename, remove or replace it
// while the handle lives. Files in it are written only when they are new or
// plain files with no other name.
#pragma once

#include <windows.h>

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
