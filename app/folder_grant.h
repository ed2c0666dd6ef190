// The rights a folder this run made gives the launcher, which runs without
// elevation and must still update the install and promote-id folders.
#pragma once

#include <windows.h>

#include <string>

class Logger;

// Modify: read, write, execute and delete, without changing permissions or
// taking ownership.
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Adds an entry granting Authenticated Users modify rights, inherited by
// sub-folders and files, to the folder's own access list. Only for a folder
// this run has just made, never for one that already existed. The folder is
// opened without following a link and refused when it is no plain folder,
// so a link put in its place gets nothing. False, logged, on failure.
bool GrantAuthenticatedUsersModify(const std::wstring& folder, Logger& logger);

// Test seam: the call that writes the folder's new access list through its
// handle (SetSecurityInfo by default; null restores it). Wine keeps no
// access lists of files, so there a test reads what was written here.
using FolderDaclWriter = DWORD (*)(HANDLE folder, PACL dacl);
void SetFolderDaclWriterForTest(FolderDaclWriter writer);
