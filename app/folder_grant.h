// The rights a folder this run made gives the launcher, which runs without
// elevation as the player and must still update the install and promote-id
// folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Logger;

// Modify: read, write, execute and delete, without changing permissions or
// taking ownership.
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Adds an entry granting the player's account modify rights, inherited by
// sub-folders and files, to the folder's own access list; never a group, so
// no other account can change what the elevated run starts from there. The
// player's account is the owner of the desktop's shell process, so that a
// run elevated with another administrator's credentials still names the
// player; the program's own account where there is no shell (or its owner
// cannot be read, logged). Only for a folder this run has just made, never
// for one that already existed. The folder is opened without following a
// link and refused when it is no plain folder, so a link put in its place
// gets nothing. False, logged, on failure.
bool GrantPlayerModify(const std::wstring& folder, Logger& logger);

// Test seam: the call that writes the folder's new access list through its
// handle (SetSecurityInfo by default; null restores it). Wine keeps no
// access lists of files, so there a test reads what was written here.
using FolderDaclWriter = DWORD (*)(HANDLE folder, PACL dacl);
void SetFolderDaclWriterForTest(FolderDaclWriter writer);

// Test seam: reads the owner of the desktop's shell process: false when
// there is no shell; else its user SID, empty (with the error) when it
// cannot be read. The tests run as the shell's owner, or with no shell, so
// only this tells the player's account from the program's there; null
// restores the read of the shell's token.
using ShellOwnerReader = bool (*)(std::vector<BYTE>& sid, DWORD& error);
void SetShellOwnerReaderForTest(ShellOwnerReader reader);
