// Checks through a handle to the entry itself, and through its name once
// the handle holds it: some file systems report a link's tag only in the
// directory entry.
#include "common/plain_folder.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

// The name part of a path: what follows its last separator.
const wchar_t* LastName(const wchar_t* path, size_t length) {
  while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') --length;
  return path + length;
}

// Some systems (Wine) show a link to a file as the file it leads to, with
// no link tag; the handle then carries that file's name. A file opened
// under another name than the one asked for was reached through a link.
// True when the system cannot say.
bool HandleHasName(HANDLE handle, const wchar_t* path) {
  struct IoStatus {
    union {
      LONG status;
      void* pointer;
    };
    ULONG_PTR information;
  };
  using QueryFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, ULONG);
  constexpr ULONG kFileNameInformation = 9;
  // ntdll is in every process and stays; the address is looked up once.
  static const QueryFile query = reinterpret_cast<QueryFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (query == nullptr) return true;
  std::vector<BYTE> buffer(sizeof(ULONG) + 32768 * sizeof(wchar_t));
  IoStatus status = {};
  if (query(handle, &status, buffer.data(), ULONG(buffer.size()), kFileNameInformation) < 0) return true;
  ULONG bytes = 0;
  std::memcpy(&bytes, buffer.data(), sizeof(bytes));
  const size_t units = std::min<size_t>(bytes / sizeof(wchar_t), 32768);
  const std::wstring name(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)), units);
  return _wcsicmp(LastName(name.c_str(), name.size()), LastName(path, std::wcslen(path))) == 0;
}

bool NameIsLink(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool HandleIs(HANDLE handle, bool folder, const wchar_t* path) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  if (folder) return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks == 1 &&
         HandleHasName(handle, path);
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
  if (!HandleIs(folder.get(), true, path) || NameIsLink(path)) return Refused();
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
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !HandleIs(file.get(), false, path) || NameIsLink(path))
    return Refused();
  return file;
}

bool IsPlainFile(const wchar_t* path) {
  const ScopedHandle file(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.is_valid() && HandleIs(file.get(), false, path) && !NameIsLink(path);
}

bool DeletePlainFile(const wchar_t* path) { return IsPlainFile(path) && DeleteFileW(path); }

bool MakePlainFolders(const std::wstring& root, const std::vector<std::wstring>& names, HeldFolders& held) {
  held = HeldFolders();
  std::wstring path = root;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  for (const std::wstring& name : names) {
    path += L'\\';
    path += name;
    // A link or file already at the name fails the creation as an existing
    // entry and is then refused by the hold.
    const bool made = CreateDirectoryW(path.c_str(), nullptr) != FALSE;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    ScopedHandle folder = HoldPlainFolder(path.c_str());
    if (!folder.is_valid()) return false;
    held.handles.push_back(std::move(folder));
    held.madeLast = made;
  }
  return true;
}

ScopedHandle CreateFileBeside(const std::wstring& path, const wchar_t* suffix, DWORD access, DWORD share,
                              std::wstring& created) {
  constexpr int kNames = 8;
  DWORD error = ERROR_FILE_EXISTS;
  for (int i = 0; i < kNames; ++i) {
    created = path + (i == 0 ? std::wstring() : L"." + std::to_wstring(i)) + suffix;
    DeletePlainFile(created.c_str());
    ScopedHandle file = CreatePlainFile(created.c_str(), access, share, ExistingFile::kRefuse);
    if (file.is_valid()) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) break;
  }
  created.clear();
  SetLastError(error);
  return ScopedHandle();
}
