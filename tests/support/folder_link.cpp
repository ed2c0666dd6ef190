// Tries, in turn: CreateSymbolicLinkW (needs the privilege, or developer
// mode), for a folder a junction through FSCTL_SET_REPARSE_POINT (any
// user), and under Wine the host's "ln -s" started as a host program. Each is checked by
// reading the link back: Wine's CreateSymbolicLinkW reports success without
// making anything.
#include "tests/support/folder_link.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "common/scoped_handle.h"

namespace testsupport {
namespace {

constexpr DWORD kLinkWaitMs = 20000;

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target, DWORD flags) {
  using CreateLinkFn = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  auto createLink = reinterpret_cast<CreateLinkFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "CreateSymbolicLinkW")));
  return createLink && createLink(link.c_str(), target.c_str(), flags) && IsLink(link);
}

// The mount-point reparse buffer: tag, data length, reserved, then the
// substitute and print names' offsets and lengths and the names themselves.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  wchar_t full[MAX_PATH] = {};
  if (!GetFullPathNameW(target.c_str(), MAX_PATH, full, nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + std::wstring(full);
  const WORD nameBytes = WORD(substitute.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(8 + 8 + nameBytes + 2 * sizeof(wchar_t));
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD fields[6] = {WORD(buffer.size() - 8), 0, 0, nameBytes, WORD(nameBytes + sizeof(wchar_t)), 0};
  std::memcpy(buffer.data(), &tag, sizeof(tag));
  std::memcpy(buffer.data() + 4, fields, sizeof(fields));
  std::memcpy(buffer.data() + 16, substitute.data(), nameBytes);
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  ScopedHandle folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD returned = 0;
  const bool made =
      folder.is_valid() && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                           DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
  folder.reset();
  if (!made) RemoveDirectoryW(link.c_str());
  return made && IsLink(link);
}

// Wine's own exports: a Windows path as the host's path (null when it has
// none), and the other way round. Both give memory of the process heap.
std::string HostPath(const std::wstring& path) {
  using ToHost = char*(CDECL*)(LPCWSTR);
  auto toHost = reinterpret_cast<ToHost>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  char* host = toHost ? toHost(path.c_str()) : nullptr;
  if (!host) return std::string();
  std::string text(host);
  HeapFree(GetProcessHeap(), 0, host);
  return text;
}

std::wstring WindowsPathOfHost(const char* path) {
  using ToWindows = WCHAR*(CDECL*)(LPCSTR);
  auto toWindows = reinterpret_cast<ToWindows>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  WCHAR* windows = toWindows ? toWindows(path) : nullptr;
  if (!windows) return std::wstring();
  std::wstring text(windows);
  HeapFree(GetProcessHeap(), 0, windows);
  return text;
}

// Runs a host program (Wine starts it like a Windows one but gives no
// handle to wait on) and waits until `done` holds for `path`.
bool RunHostProgram(const char* program, const std::string& arguments, const std::wstring& path,
                    bool (*done)(const std::wstring&)) {
  const std::wstring exe = WindowsPathOfHost(program);
  if (exe.empty()) return false;
  const std::string narrow = std::string(program) + " " + arguments;
  std::wstring command(narrow.begin(), narrow.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  const ScopedHandle processHandle(process.hProcess);
  const ScopedHandle threadHandle(process.hThread);
  for (DWORD waited = 0; waited < kLinkWaitMs; waited += 50) {
    if (done(path)) return true;
    Sleep(50);
  }
  return false;
}

bool IsGone(const std::wstring& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }
bool Exists(const std::wstring& path) { return !IsGone(path); }

bool ReadIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  return file.is_valid() && GetFileInformationByHandle(file.get(), &info);
}

// `link` opens the very file `target` names.
bool ReachesSameFile(const std::wstring& link, const std::wstring& target) {
  BY_HANDLE_FILE_INFORMATION a = {};
  BY_HANDLE_FILE_INFORMATION b = {};
  return ReadIdentity(link, a) && ReadIdentity(target, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Still one name: what reaches it is a link, not a second name.
bool IsPlainOneName(const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return ReadIdentity(path, info) && info.nNumberOfLinks == 1;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool MakeHostLink(const std::wstring& link, const std::wstring& target) {
  const std::string hostLink = HostPath(link);
  const std::string hostTarget = HostPath(target);
  if (hostLink.empty() || hostTarget.empty()) return false;
  return RunHostProgram("/bin/ln", "-s -n " + Quoted(hostTarget) + " " + Quoted(hostLink), link, IsLink);
}

}  // namespace

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (MakeSymbolicLink(link, target, 1 /* directory */) || MakeJunction(link, target)) return true;
  return RunsUnderWine() && MakeHostLink(link, target);
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target) {
  if (MakeSymbolicLink(link, target, 0)) return true;
  if (!RunsUnderWine()) return false;
  // Wine's own call may have made a host link it does not report as one.
  if (IsGone(link)) {
    const std::string hostLink = HostPath(link);
    const std::string hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty()) return false;
    RunHostProgram("/bin/ln", "-s " + Quoted(hostTarget) + " " + Quoted(hostLink), link, Exists);
  }
  return ReachesSameFile(link, target) && IsPlainOneName(target);
}

bool RemoveFileLink(const std::wstring& link) {
  if (IsGone(link)) return true;
  if (!RunsUnderWine()) return DeleteFileW(link.c_str()) && IsGone(link);
  const std::string hostLink = HostPath(link);
  return !hostLink.empty() && RunHostProgram("/bin/rm", Quoted(hostLink), link, IsGone);
}

bool RemoveFolderLink(const std::wstring& link) {
  if (!IsLink(link)) return false;
  if (RemoveDirectoryW(link.c_str()) && IsGone(link)) return true;
  const std::string hostLink = HostPath(link);
  return RunsUnderWine() && !hostLink.empty() && RunHostProgram("/bin/rm", Quoted(hostLink), link, IsGone);
}

}  // namespace testsupport
