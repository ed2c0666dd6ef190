// The rights of a folder this run made. The program runs elevated and later
// starts what the folder holds, so until the launcher's install step has
// started only an administrator may change it; then the launcher, which runs
// without elevation as the player, must update the install and promote-id
// folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Logger;

// Modify: read, write, execute and delete, without changing permissions or
// taking ownership.
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
// What the player may do in a protected folder before the install step.
constexpr DWORD kReadExecuteRights = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// Makes the folder (its parent must exist) with the protected list below
// from its first moment, so nothing can be put in it before, and writes the
// list again through its handle (ProtectMadeFolder). True when it was made
// now; `isProtected` says whether the list was written (false logged).
bool MakeProtectedFolder(const std::wstring& folder, Logger& logger, bool& isProtected);

// Gives a folder this run has just made an access list of its own that
// inherits nothing from above (a drive root lets every signed-in account
// change what is made under it): SYSTEM and Administrators full control,
// the player's account read and execute, each inherited by sub-folders and
// files. Refused, logged, for what is no plain folder. False on failure.
bool ProtectMadeFolder(const std::wstring& folder, Logger& logger);

// The same protected list with the player's account granted modify rights:
// once the launcher's install step has started, for a folder
// ProtectMadeFolder protected (this run or, IsProgramsProtectedFolder says,
// an earlier one). False, logged, on failure.
bool OpenProtectedFolderToPlayer(const std::wstring& folder, Logger& logger);

// Adds an entry granting the player's account modify rights, inherited by
// sub-folders and files, to the folder's own access list; never a group, so
// no other account can change what the elevated run starts from there.
// Only for a folder this run made, never for one that already existed. The folder is opened without following
// a link and refused when it is no plain folder, so a link put in its place gets nothing. False, logged, on
// failure.
bool GrantPlayerModify(const std::wstring& folder, Logger& logger);

// Whether the folder's list is one ProtectMadeFolder wrote (an earlier run
// that was cancelled or failed before its install step): protected,
// allowing only SYSTEM, Administrators and the player, the player at most
// modify. Only an administrator can write such a list on a folder, so it is
// as safe as one made now. False for a link or what is no plain folder.
bool IsProgramsProtectedFolder(const std::wstring& folder, Logger& logger);
// The same test on a list and its descriptor's control bits.
bool IsProgramsProtectedList(const ACL* dacl, SECURITY_DESCRIPTOR_CONTROL control,
                             const std::vector<BYTE>& player);

// The player's account: the owner of the desktop's shell process, so that
// a run elevated with another administrator's credentials still names the
// player, but only when that process's image is the Windows shell
// (explorer.exe in the Windows folder): any program may register the shell
// window while none is registered. Otherwise the program's own account
// (logged). Empty, logged, when not even that can be read.
std::vector<BYTE> PlayerAccount(Logger& logger);

// Test seam: the call that writes the folder's new access list through its
// handle (SetSecurityInfo by default; null restores it). `what` says
// whether the list is protected. Wine keeps no access lists of files, so
// there a test reads what was written here.
using FolderDaclWriter = DWORD (*)(HANDLE folder, SECURITY_INFORMATION what, PACL dacl);
void SetFolderDaclWriterForTest(FolderDaclWriter writer);

// Test seam: the process behind the desktop's shell window, as its image
// path and its account (the system's by default; null restores it). False
// when there is no shell window or its process cannot be read.
struct ShellOwner {
  std::wstring image;
  std::vector<BYTE> account;
};
using ShellOwnerLookup = bool (*)(ShellOwner& owner);
void SetShellOwnerLookupForTest(ShellOwnerLookup lookup);
