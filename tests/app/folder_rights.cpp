// Access-list read-back through the system's own calls.
#include "tests/app/folder_rights.h"

#include <aclapi.h>

#include "app/folder_grant.h"
#include "tests/support/test_support.h"

namespace {

// The DACL of `path` while the object lives.
class ReadDacl {
 public:
  explicit ReadDacl(const std::wstring& path) {
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &m_dacl, nullptr, &m_descriptor) != ERROR_SUCCESS) {
      m_dacl = nullptr;
    }
  }
  ~ReadDacl() { LocalFree(m_descriptor); }
  ReadDacl(const ReadDacl&) = delete;
  ReadDacl& operator=(const ReadDacl&) = delete;
  PACL dacl() const { return m_dacl; }

 private:
  PACL m_dacl = nullptr;
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

std::vector<std::vector<BYTE>>& Written() {
  static std::vector<std::vector<BYTE>> written;
  return written;
}

DWORD KeepAndWrite(HANDLE folder, PACL dacl) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dacl);
  Written().emplace_back(bytes, bytes + dacl->AclSize);
  return SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
}

}  // namespace

std::vector<AllowedEntry> AuthenticatedUsersEntries(const ACL* dacl) {
  std::vector<AllowedEntry> found;
  if (!dacl) return found;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                &users)) {
    return found;
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Header.AceFlags & INHERITED_ACE))
      continue;
    if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), users)) continue;
    found.push_back(AllowedEntry{allowed->Mask, allowed->Header.AceFlags});
  }
  FreeSid(users);
  return found;
}

std::vector<AllowedEntry> AuthenticatedUsersEntries(const std::wstring& path) {
  const ReadDacl read(path);
  return AuthenticatedUsersEntries(read.dacl());
}

std::vector<BYTE> DaclBytes(const std::wstring& path) {
  const ReadDacl read(path);
  if (!read.dacl()) return std::vector<BYTE>();
  const BYTE* bytes = reinterpret_cast<const BYTE*>(read.dacl());
  return std::vector<BYTE>(bytes, bytes + read.dacl()->AclSize);
}

DaclWriteCapture::DaclWriteCapture() {
  Written().clear();
  SetFolderDaclWriterForTest(&KeepAndWrite);
}

DaclWriteCapture::~DaclWriteCapture() {
  SetFolderDaclWriterForTest(nullptr);
  Written().clear();
}

size_t DaclWriteCapture::count() const { return Written().size(); }

const ACL* DaclWriteCapture::written(size_t i) const {
  return reinterpret_cast<const ACL*>(Written().at(i).data());
}

bool RuntimeKeepsFolderAcls() {
  testsupport::ScratchDir scratch;
  const std::wstring probe = scratch.Join(L"acl_probe");
  if (!CreateDirectoryW(probe.c_str(), nullptr)) return false;
  const ReadDacl before(probe);
  if (!before.dacl()) return false;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                &users)) {
    return false;
  }
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = FILE_GENERIC_READ;
  access.grfAccessMode = GRANT_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPWSTR>(users);
  PACL probeDacl = nullptr;
  const bool set =
      SetEntriesInAclW(1, &access, before.dacl(), &probeDacl) == ERROR_SUCCESS &&
      SetNamedSecurityInfoW(const_cast<LPWSTR>(probe.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, probeDacl, nullptr) == ERROR_SUCCESS;
  LocalFree(probeDacl);
  FreeSid(users);
  return set && !AuthenticatedUsersEntries(probe).empty();
}
