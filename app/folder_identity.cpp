// Identity of a folder through GetFileInformationByHandle (present on XP).
// Any thread.
#include "app/folder_identity.h"

#include "common/scoped_handle.h"

// Both sides must be known, so two identities that could not be read never match, even though all
// their numbers are equal at zero.
bool SameFolder(const FolderIdentity& a, const FolderIdentity& b) {
  return a.known && b.known && a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh &&
         a.indexLow == b.indexLow;
}

FolderIdentity IdentityOfHandle(HANDLE handle) {
  FolderIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  // On failure the default identity goes back, with known false and every number zero.
  if (!GetFileInformationByHandle(handle, &info)) return identity;
  identity.known = true;
  identity.volumeSerial = info.dwVolumeSerialNumber;
  identity.indexHigh = info.nFileIndexHigh;
  identity.indexLow = info.nFileIndexLow;
  return identity;
}

FolderIdentity ReadFolderIdentity(const std::wstring& path) {
  // Backup semantics are what let CreateFileW open a folder at all, and open-reparse-point reads
  // the link itself rather than its target. Full sharing means this open never blocks anyone else.
  const ScopedHandle folder(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.is_valid()) return FolderIdentity();
  return IdentityOfHandle(folder.get());
}
