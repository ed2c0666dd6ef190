// The access lists of the folders this run made, written through a handle
// opened on the folder itself. Any thread.
#include "app/folder_grant.h"

#include <aclapi.h>
#include <psapi.h>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

// The descriptors from GetSecurityInfo and the lists from SetEntriesInAclW are freed with
// LocalFree.
struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
  static void Free(HLOCAL memory) { LocalFree(memory); }
};
using ScopedLocal = ScopedOwner<LocalMemoryTraits>;

// The SIDs made by AllocateAndInitializeSid must be released with FreeSid.
struct SidTraits : NullIsInvalid<PSID> {
  static void Free(PSID sid) { FreeSid(sid); }
};
using ScopedSid = ScopedOwner<SidTraits>;

// Vista's narrower query right, which a process grants more widely than the
// full one; XP knows only the full one.
constexpr DWORD kQueryLimitedInformation = 0x1000;

// Only the DACL is written; owner, group and SACL are passed as null. With
// PROTECTED_DACL_SECURITY_INFORMATION in `what`, the entries inherited from the parent are
// dropped.
DWORD WriteDacl(HANDLE folder, SECURITY_INFORMATION what, PACL dacl) {
  return SetSecurityInfo(folder, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
}

// Every list write goes through this pointer, which SetFolderDaclWriterForTest can replace.
FolderDaclWriter g_writeDacl = &WriteDacl;

ScopedHandle OpenPlainFolder(const std::wstring& folder, DWORD access, Logger& logger) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a junction or symbolic link itself rather than its target.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory at all.
  ScopedHandle handle(
      CreateFileW(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.is_valid()) {
    const DWORD error = GetLastError();
    logger.LogE(L"[FolderGrant]open dir=%s failed! error=%d", folder.c_str(), static_cast<int>(error));
    return ScopedHandle();
  }
  // The attributes are read from the open handle, so the object checked is the same one that is
  // later written. A file or a reparse point gives an empty handle.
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
  // This sizing call is expected to fail and report the needed size. A size below TOKEN_USER is
  // treated as failure.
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
  // The SID points into buffer, so its bytes are copied out before the buffer is freed.
  const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(user)) {
    error = ERROR_INVALID_SID;
    return {};
  }
  const BYTE* bytes = static_cast<const BYTE*>(user);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(user));
}

// The process's executable as a Win32 path: Vista's call where there is
// one (it needs only the narrow query right), else XP's module read.
std::wstring ImageOf(HANDLE process) {
  using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  // The lookup runs once per process. On XP, where kernel32 has no such export, it is null and
  // GetModuleFileNameExW is used instead.
  static const auto query = reinterpret_cast<QueryImageName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW")));
  wchar_t image[MAX_PATH] = {};
  DWORD units = MAX_PATH;
  if (query) {
    // On success, units holds the characters written, without the terminator.
    if (query(process, 0, image, &units)) return std::wstring(image, units);
    return std::wstring();
  }
  // GetModuleFileNameExW returns 0 on failure, which gives an empty string.
  units = GetModuleFileNameExW(process, nullptr, image, MAX_PATH);
  return std::wstring(image, units);
}

bool LookUpShellOwner(ShellOwner& owner) {
  const HWND shell = GetShellWindow();
  DWORD id = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &id) == 0 || id == 0) return false;
  // The narrow right is tried first. If it fails, the full query right plus VM read, which
  // GetModuleFileNameExW needs on XP, is tried.
  ScopedHandle process(OpenProcess(kQueryLimitedInformation, FALSE, id));
  if (!process.is_valid()) process.reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
  if (!process.is_valid()) return false;
  DWORD error = ERROR_SUCCESS;
  owner.image = ImageOf(process.get());
  owner.account = AccountOf(process.get(), error);
  // Only an empty account makes the lookup fail. An empty image is later rejected by
  // IsWindowsShellImage.
  return !owner.account.empty();
}

ShellOwnerLookup g_lookUpShellOwner = &LookUpShellOwner;

// explorer.exe in the Windows folder (the system's, not a per-session one).
bool IsWindowsShellImage(const std::wstring& image) {
  wchar_t windows[MAX_PATH] = {};
  const UINT units = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  // 0 means the call failed, and a value of MAX_PATH or more means the buffer was too small;
  // either way nothing matches.
  if (units == 0 || units >= MAX_PATH) return false;
  std::wstring shell(windows, units);
  if (shell.back() != L'\\') shell += L'\\';
  shell += L"explorer.exe";
  // The comparison is case-insensitive over the whole path. With the folder "C:\Windows", the
  // image "C:\WINDOWS\Explorer.EXE" matches.
  return lstrcmpiW(image.c_str(), shell.c_str()) == 0;
}

// A subRid of 0 gives one sub-authority (SYSTEM, S-1-5-18). Otherwise there are two
// (Administrators, S-1-5-32-544).
ScopedSid WellKnownSid(DWORD rid, DWORD subRid) {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  const BYTE count = subRid != 0 ? 2 : 1;
  if (!AllocateAndInitializeSid(&ntAuthority, count, rid, subRid, 0, 0, 0, 0, 0, 0, &sid)) return ScopedSid();
  return ScopedSid(sid);
}
ScopedSid SystemSid() { return WellKnownSid(SECURITY_LOCAL_SYSTEM_RID, 0); }
ScopedSid AdministratorsSid() { return WellKnownSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS); }

// The trustee only borrows sid, so the caller keeps it alive until SetEntriesInAclW has built the
// list.
EXPLICIT_ACCESSW InheritedGrant(PSID sid, DWORD rights, TRUSTEE_TYPE type) {
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = rights;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = type;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
  return access;
}

// The protected list: SYSTEM and Administrators full control, the player
// `playerRights`, each inherited below. Empty, logged, on failure.
ScopedLocal ProtectedList(const std::wstring& folder, DWORD playerRights, Logger& logger) {
  std::vector<BYTE> player = PlayerAccount(logger);
  const ScopedSid system = SystemSid();
  const ScopedSid administrators = AdministratorsSid();
  if (player.empty() || !system.is_valid() || !administrators.is_valid()) {
    logger.LogE(L"[FolderGrant]dir=%s: the accounts of its list cannot be named", folder.c_str());
    return ScopedLocal();
  }
  EXPLICIT_ACCESSW entries[] = {
      InheritedGrant(system.get(), FILE_ALL_ACCESS, TRUSTEE_IS_WELL_KNOWN_GROUP),
      InheritedGrant(administrators.get(), FILE_ALL_ACCESS, TRUSTEE_IS_ALIAS),
      InheritedGrant(player.data(), playerRights, TRUSTEE_IS_USER),
  };
  PACL dacl = nullptr;
  // With no old list passed, the result holds exactly these three entries. It is allocated by the
  // system and owned by ScopedLocal from here.
  const DWORD result = SetEntriesInAclW(ARRAYSIZE(entries), entries, nullptr, &dacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetEntriesInAcl dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return ScopedLocal();
  }
  return ScopedLocal(dacl);
}

// The protected list, written through the folder's own handle; nothing from
// the folder above.
bool WriteProtectedList(const std::wstring& folder, DWORD playerRights, Logger& logger) {
  // READ_CONTROL and WRITE_DAC are the rights that writing the DACL through this handle needs.
  ScopedHandle handle = OpenPlainFolder(folder, READ_CONTROL | WRITE_DAC, logger);
  if (!handle.is_valid()) return false;
  const ScopedLocal daclOwner = ProtectedList(folder, playerRights, logger);
  if (!daclOwner.is_valid()) return false;
  const PACL dacl = static_cast<PACL>(daclOwner.get());
  // The protected flag sets SE_DACL_PROTECTED, so entries from the folder above stop flowing in.
  const DWORD result =
      g_writeDacl(handle.get(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, dacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetSecurityInfo dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  return true;
}

}  // namespace

std::vector<BYTE> PlayerAccount(Logger& logger) {
  ShellOwner shell;
  if (g_lookUpShellOwner(shell)) {
    // An account is taken from the shell only when its image passes the path check. Any other
    // shell owner falls through to the program's own account.
    if (IsWindowsShellImage(shell.image)) return shell.account;
    logger.LogE(
        L"[FolderGrant]the shell window's process (%s) is not the Windows shell; the program's own "
        L"account is used",
        shell.image.c_str());
  }
  DWORD error = ERROR_SUCCESS;
  std::vector<BYTE> own = AccountOf(GetCurrentProcess(), error);
  if (own.empty()) {
    logger.LogE(L"[FolderGrant]the program's own account cannot be read, error %d", static_cast<int>(error));
  }
  return own;
}

bool MakeProtectedFolder(const std::wstring& folder, Logger& logger, bool& isProtected) {
  isProtected = false;
  // The list is built before the folder exists. If any step fails, the folder is still made, with
  // ordinary inherited security, and isProtected then rests on the rewrite below.
  const ScopedLocal daclOwner = ProtectedList(folder, kReadExecuteRights, logger);
  SECURITY_DESCRIPTOR descriptor = {};
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
  const bool described =
      daclOwner.is_valid() && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor, TRUE, static_cast<PACL>(daclOwner.get()), FALSE) &&
      SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  // CreateDirectoryW fails when the folder already exists, so a folder that existed before is
  // never reported as made now.
  if (!CreateDirectoryW(folder.c_str(), described ? &attributes : nullptr)) return false;
  // The second write goes through a handle, which also applies the plain-folder and reparse-point
  // check to what was created.
  isProtected = ProtectMadeFolder(folder, logger);
  return true;
}

bool ProtectMadeFolder(const std::wstring& folder, Logger& logger) {
  return WriteProtectedList(folder, kReadExecuteRights, logger);
}

bool OpenProtectedFolderToPlayer(const std::wstring& folder, Logger& logger) {
  return WriteProtectedList(folder, kModifyRights, logger);
}

bool GrantPlayerModify(const std::wstring& folder, Logger& logger) {
  ScopedHandle handle = OpenPlainFolder(folder, READ_CONTROL | WRITE_DAC, logger);
  if (!handle.is_valid()) return false;
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 &oldDacl, nullptr, &descriptor);
  // The descriptor is owned from here whatever the result. oldDacl points into it, so it must
  // outlive SetEntriesInAclW.
  const ScopedLocal descriptorOwner(descriptor);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]GetSecurityInfo dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  std::vector<BYTE> account = PlayerAccount(logger);
  if (account.empty()) return false;
  EXPLICIT_ACCESSW access = InheritedGrant(account.data(), kModifyRights, TRUSTEE_IS_USER);
  PACL newDacl = nullptr;
  // The grant is merged into the folder's existing list. Because this write has no protected flag,
  // the folder keeps inheriting from its parent.
  result = SetEntriesInAclW(1, &access, oldDacl, &newDacl);
  const ScopedLocal newDaclOwner(newDacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetEntriesInAcl dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  result = g_writeDacl(handle.get(), DACL_SECURITY_INFORMATION, newDacl);
  if (result != ERROR_SUCCESS) {
    logger.LogE(L"[FolderGrant]SetSecurityInfo dir=%s error %d", folder.c_str(), static_cast<int>(result));
    return false;
  }
  return true;
}

bool IsProgramsProtectedList(const ACL* dacl, SECURITY_DESCRIPTOR_CONTROL control,
                             const std::vector<BYTE>& player) {
  if (!dacl || !(control & SE_DACL_PROTECTED) || player.empty()) return false;
  const ScopedSid system = SystemSid();
  const ScopedSid administrators = AdministratorsSid();
  if (!system.is_valid() || !administrators.is_valid()) return false;
  PSID playerSid = const_cast<BYTE*>(player.data());
  bool systemFound = false;
  bool administratorsFound = false;
  // Every entry must be an access-allowed entry; any deny or other entry type rejects the list.
  // The masks of SYSTEM and Administrators are not checked. Any other SID must be the player with
  // no bits beyond kModifyRights, so a player entry holding WRITE_DAC gives false.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    // The SID is stored inside the entry, starting at SidStart.
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (EqualSid(sid, system.get())) {
      systemFound = true;
    } else if (EqualSid(sid, administrators.get())) {
      administratorsFound = true;
    } else if (!EqualSid(sid, playerSid) || (allowed->Mask & ~kModifyRights) != 0) {
      return false;
    }
  }
  // Both SYSTEM and Administrators must be present; a player entry is allowed but not required.
  return systemFound && administratorsFound;
}

bool IsProgramsProtectedFolder(const std::wstring& folder, Logger& logger) {
  ScopedHandle handle = OpenPlainFolder(folder, READ_CONTROL, logger);
  if (!handle.is_valid()) return false;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD result = GetSecurityInfo(handle.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &dacl, nullptr, &descriptor);
  const ScopedLocal descriptorOwner(descriptor);
  if (result != ERROR_SUCCESS) return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // The control bits are read so that IsProgramsProtectedList can test SE_DACL_PROTECTED.
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  return IsProgramsProtectedList(dacl, control, PlayerAccount(logger));
}

// Passing null puts back the SetSecurityInfo writer.
void SetFolderDaclWriterForTest(FolderDaclWriter writer) { g_writeDacl = writer ? writer : &WriteDacl; }

void SetShellOwnerLookupForTest(ShellOwnerLookup lookup) {
  // Passing null puts back the system lookup of the shell window's process.
  g_lookUpShellOwner = lookup ? lookup : &LookUpShellOwner;
}
