// Checks through a handle to the entry itself, and through its name once
// the handle holds it: some file systems report a link's tag only in the
// directory entry.
#include "common/plain_folder.h"

namespace {

bool NameIsLink(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool HandleIs(HANDLE handle, bool folder) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  if (folder) return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks == 1;
}

ScopedHandle Refused() {
  SetLastError(ERROR_CANT_ACCESS_FILE);
  return ScopedHandle();
}

}  // namespace

ScopedHandle HoldPlainFolder(const wchar_t* path) {
  // Data access is asked for because only such an open records its share
  // mode; without delete sharing the folder cannot be renamed or removed.
  ScopedHandle folder(CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.is_valid()) return folder;
  if (!HandleIs(folder.get(), true) || NameIsLink(path)) return Refused();
  return folder;
}

ScopedHandle CreatePlainFile(const wchar_t* path, DWORD access, DWORD share, ExistingFile existing) {
  ScopedHandle file(CreateFileW(path, access, share, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.is_valid() || existing == ExistingFile::kRefuse) return file;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
  file.reset(CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.is_valid()) return file;
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !HandleIs(file.get(), false) || NameIsLink(path))
    return Refused();
  return file;
}

bool IsPlainFile(const wchar_t* path) {
  const ScopedHandle file(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.is_valid() && HandleIs(file.get(), false) && !NameIsLink(path);
}
