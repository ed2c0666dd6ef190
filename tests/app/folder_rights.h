// Reads back the access lists written on folders, for the tests of the
// rights a folder this run made grants.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// An entry of an access list's own (not inherited) entries allowing an
// account or group something.
struct AllowedEntry {
  DWORD mask = 0;
  BYTE flags = 0;
  std::vector<BYTE> sid;  // whom it names
};
std::vector<AllowedEntry> AuthenticatedUsersEntries(const ACL* dacl);
// The same, of the list the system keeps for the folder.
std::vector<AllowedEntry> AuthenticatedUsersEntries(const std::wstring& path);

// The account the test runs as (its token's user), which is also the owner
// of the desktop's shell where the tests run.
std::vector<BYTE> TestAccountSid();
// The entries for that account, of a list and of the folder's own list.
std::vector<AllowedEntry> TestAccountEntries(const ACL* dacl);
std::vector<AllowedEntry> TestAccountEntries(const std::wstring& path);
// A user account that is not the test's (made up, of a domain).
std::vector<BYTE> OtherAccountSid();

// While it lives, the program finds a desktop shell owned by `owner`, or
// one whose owner cannot be read when `owner` is empty: the case of a run
// elevated with another account's credentials.
class ShellOwnedBy {
 public:
  explicit ShellOwnedBy(std::vector<BYTE> owner);
  ~ShellOwnedBy();
  ShellOwnedBy(const ShellOwnedBy&) = delete;
  ShellOwnedBy& operator=(const ShellOwnedBy&) = delete;
};

// The folder's access list as bytes, to see that nothing changed; empty
// when it cannot be read.
std::vector<BYTE> DaclBytes(const std::wstring& path);

// Keeps a copy of every access list the program writes on a folder while
// it lives (each still goes to the system).
class DaclWriteCapture {
 public:
  DaclWriteCapture();
  ~DaclWriteCapture();
  DaclWriteCapture(const DaclWriteCapture&) = delete;
  DaclWriteCapture& operator=(const DaclWriteCapture&) = delete;

  size_t count() const;
  const ACL* written(size_t i) const;
  // The allowing entries list `i` added to the folder's list before it
  // (each entry compared whole): what the program granted.
  std::vector<AllowedEntry> added(size_t i) const;
  // Whether list `i` was written protected (inheriting nothing from above).
  bool isProtected(size_t i) const;
  // Every entry of list `i` (mask 0 for one that allows nothing).
  std::vector<AllowedEntry> entries(size_t i) const;
  // How many entries list `i` holds beyond the list before it.
  int addedCount(size_t i) const;
};

// Whether the runtime keeps the access list written on a folder (Windows
// does; Wine 8 makes one up from the file's mode bits instead).
bool RuntimeKeepsFolderAcls();
