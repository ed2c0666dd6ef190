// Which folder a path names: its volume's serial number and its file index,
// read from a handle to the entry itself. Two folders that have had the
// same path in turn (one renamed away, another made) differ in it.
#pragma once

#include <windows.h>

#include <string>

struct FolderIdentity {
  bool known = false;
  DWORD volumeSerial = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

// A folder this run made, and which folder that was.
struct MadeFolder {
  std::wstring path;
  FolderIdentity identity;
};

bool SameFolder(const FolderIdentity& a, const FolderIdentity& b);
// The identity of what `handle` is open on; unknown when it cannot be read.
FolderIdentity IdentityOfHandle(HANDLE handle);
// The identity of the folder at `path` itself: a link at its end is not
// followed. Unknown (with the error in GetLastError) when it cannot be opened.
FolderIdentity ReadFolderIdentity(const std::wstring& path);
