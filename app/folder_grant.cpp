// Grants the player's account modify rights on a folder through a handle
// opened on the folder itself. Any thread.
#include "app/folder_grant.h"

#include <aclapi.h>

#include <vector>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
  static void Free(HLOCAL memory) { LocalFree(memory); }
};
using ScopedLocal = ScopedOwner<LocalMemoryTraits>;

// Vista's narrower query right, which a process grants more widely than the
// full one; XP knows only the full one.
constexpr DWORD kQueryLimitedInformation = 0x1000;

DWORD WriteDacl(HANDLE folder, PACL dacl) {
  return SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
}

FolderDaclWriter g_writeDacl = &WriteDacl;

ScopedHandle OpenPlainFolder(const std::wstring& folder, Logger& logger) {
  ScopedHandle handle(CreateFileW(
      folder.c_str(), READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.is_valid()) {
    const DWORD error = GetLastError();
    logger.LogE(L"[FolderGrant]open dir=%s failed! error=%d", folder.c_str(), static_cast<int>(error));
    return ScopedHandle();
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle.get(), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    logger.LogE(L"[FolderGrant]dir=%s is no plain folder, no rights granted", folder.c_str());
    return ScopedHandle();
  }
  return handle;
}

// The user SID of the process's token, copied; empty on failure, with the
// error in `error`.
std::vector<BYTE> AccountOf(HANDLE process, DWORD& error) {
  error = ERROR_SUCCESS;
  ScopedHandle token;
  DWORD size = 0;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.out()) ||
      (!GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size) && size < sizeof(TOKEN_USER))) {
    error = GetLastError();
    return {};
  }
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    error = GetLastError();
    return {};
  }
  const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(user)) {
    error = ERROR_INVALID_SID;
    return {};
  }
  const BYTE* bytes = static_cast<const BYTE*>(user);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(user));
}

ScopedHandle OpenShellProcess() {
  const HWND shell = GetShellWindow();
  DWORD id = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &id) == 0 || id == 0) return ScopedHandle();
  ScopedHandle process(OpenProcess(kQueryLimitedInformation, FALSE, id));
  if (!process.is_valid()) process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id));
  return process;
}

bool ReadShellOwner(std::vector<BYTE>& sid, DWORD& error) {
  const ScopedHandle shell = OpenShellProcess();
  if (!shell.is_valid()) return false;
  sid = AccountOf(shell.get(), error);
  return true;
}

ShellOwnerReader g_readShellOwner = &ReadShellOwner;

// The account the launcher will run as: the shell's owner, else our own.
std::vector<BYTE> PlayerAccount(Logger& logger) {
  DWORD error = ERROR_SUCCESS;
  std::vector<BYTE> sid;
  if (g_readShellOwner(sid, error)) {
    if (!sid.empty()) return sid;
    logger.LogE(L"[FolderGrant]the shell's account cannot be read, error %d; the program's own is used",
                static_cast<int>(error));
  }
  std::vector<BYTE> own = AccountOf(GetCurrentProcess(), error);
  if (own.empty()) {
    logger.LogE(L"[FolderGrant]the program's own account cannot be read, error %d", static_cast<int>(error));
  }
  return own;
}

}  // namespace

bool GrantPlayerModify(const std::wstring& folder, Logger& logger) {
  ScopedHandle handle = OpenPlainFolder(folder, logger);
  if (!handle.is_valid()) return false;
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 &oldDacl, nullptr, &descriptor);
  const ScopedLocal descriptorOwner(descriptor);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]GetSecurityInfo dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  std::vector<BYTE> account = PlayerAccount(logger);
  if (account.empty()) return false;
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = kModifyRights;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(account.data());
  PACL newDacl = nullptr;
  result = SetEntriesInAclW(1, &access, oldDacl, &newDacl);
  const ScopedLocal newDaclOwner(newDacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetEntriesInAcl dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  result = g_writeDacl(handle.get(), newDacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetSecurityInfo dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  return true;
}

void SetFolderDaclWriterForTest(FolderDaclWriter writer) { g_writeDacl = writer ? writer : &WriteDacl; }

void SetShellOwnerReaderForTest(ShellOwnerReader reader) {
  g_readShellOwner = reader ? reader : &ReadShellOwner;
}
