// Grants Authenticated Users modify rights on a folder through a handle
// opened on the folder itself. Any thread.
#include "app/folder_grant.h"

#include <aclapi.h>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace {

struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
  static void Free(HLOCAL memory) { LocalFree(memory); }
};
using ScopedLocal = ScopedOwner<LocalMemoryTraits>;

struct SidTraits : NullIsInvalid<PSID> {
  static void Free(PSID sid) { FreeSid(sid); }
};
using ScopedSid = ScopedOwner<SidTraits>;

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

}  // namespace

bool GrantAuthenticatedUsersModify(const std::wstring& folder, Logger& logger) {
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
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                &sid)) {
    const DWORD error = GetLastError();
    logger.LogE(L"[FolderGrant]AllocateAndInitializeSid error %d", static_cast<int>(error));
    return false;
  }
  const ScopedSid sidOwner(sid);
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = kModifyRights;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(sid);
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
