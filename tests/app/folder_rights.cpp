// Access-list read-back through the system's own calls.
#include "tests/app/folder_rights.h"

#include <aclapi.h>

#include <algorithm>

#include "app/folder_grant.h"
#include "common/scoped_handle.h"
#include "tests/support/test_support.h"

namespace {

// The DACL of `path` while the object lives.
class ReadDacl {
 public:
  // GetNamedSecurityInfoW sets m_dacl to point inside m_descriptor. On failure m_dacl is reset to
  // null, so callers treat an unreadable list the same as no list.
  explicit ReadDacl(const std::wstring& path) {
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &m_dacl, nullptr, &m_descriptor) != ERROR_SUCCESS) {
      m_dacl = nullptr;
    }
  }
  // LocalFree releases the descriptor, and the DACL lives inside it. The pointer from dacl() is
  // therefore valid only while this object lives. Copying is deleted so the descriptor is freed
  // once.
  ~ReadDacl() { LocalFree(m_descriptor); }
  ReadDacl(const ReadDacl&) = delete;
  ReadDacl& operator=(const ReadDacl&) = delete;
  PACL dacl() const { return m_dacl; }

 private:
  PACL m_dacl = nullptr;
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

// AclSize covers the ACL header and every entry, so the copy is the whole list. A null list gives
// an empty vector.
std::vector<BYTE> AclBytes(const ACL* dacl) {
  if (!dacl) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dacl);
  return std::vector<BYTE>(bytes, bytes + dacl->AclSize);
}

// Each list written, with the folder's list just before it.
struct WrittenList {
  std::vector<BYTE> before;
  std::vector<BYTE> written;
  SECURITY_INFORMATION what = 0;
};

// One static record list is shared by KeepAndWrite and every DaclWriteCapture method. It persists
// across writes until a capture's constructor or destructor clears it.
std::vector<WrittenList>& Written() {
  static std::vector<WrittenList> written;
  return written;
}

// Before writing, this reads the folder's current DACL through the same handle, so each record
// pairs the list before with the list written. If the read fails, the "before" list is recorded as
// empty. The write still goes to the system, and its result is returned to the caller.
DWORD KeepAndWrite(HANDLE folder, SECURITY_INFORMATION what, PACL dacl) {
  PACL before = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &before, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    before = nullptr;
  }
  // The copy has to happen before LocalFree, because `before` points into `descriptor`.
  Written().push_back(WrittenList{AclBytes(before), AclBytes(dacl), what});
  LocalFree(descriptor);
  return SetSecurityInfo(folder, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
}

// The list's entries, each as its bytes.
std::vector<std::vector<BYTE>> AceBytes(const std::vector<BYTE>& list) {
  // An empty copy, which comes from a null or unreadable list, has no entries.
  std::vector<std::vector<BYTE>> entries;
  if (list.empty()) return entries;
  // The byte copy is read as an ACL. GetAce walks the entries using each one's own size.
  ACL* acl = reinterpret_cast<ACL*>(const_cast<BYTE*>(list.data()));
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    // An entry GetAce cannot reach is skipped rather than ending the walk.
    if (!GetAce(acl, i, &ace)) continue;
    const BYTE* bytes = static_cast<const BYTE*>(ace);
    // AceSize counts the header, mask and SID, so each entry is kept whole for a byte-for-byte
    // comparison.
    entries.emplace_back(bytes, bytes + static_cast<const ACE_HEADER*>(ace)->AceSize);
  }
  return entries;
}

// Only explicit ACCESS_ALLOWED entries whose SID equals `sid` are kept; inherited entries and
// other types are skipped. The sid field stays empty because the caller already knows it. A null
// list or SID gives no entries.
std::vector<AllowedEntry> EntriesFor(const ACL* dacl, PSID sid) {
  std::vector<AllowedEntry> found;
  if (!dacl || !sid) return found;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Header.AceFlags & INHERITED_ACE))
      continue;
    // SidStart is the first DWORD of the SID, which is stored inline after the mask.
    if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid)) continue;
    found.push_back(AllowedEntry{allowed->Mask, allowed->Header.AceFlags, {}});
  }
  return found;
}

}  // namespace

// This builds the well-known Authenticated Users SID (S-1-5-11). If allocation fails, the result
// is empty, the same as when no entry exists.
std::vector<AllowedEntry> AuthenticatedUsersEntries(const ACL* dacl) {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                &users)) {
    return {};
  }
  std::vector<AllowedEntry> found = EntriesFor(dacl, users);
  FreeSid(users);
  return found;
}

// An unreadable folder list comes through as null and so yields no entries.
std::vector<AllowedEntry> AuthenticatedUsersEntries(const std::wstring& path) {
  const ReadDacl read(path);
  return AuthenticatedUsersEntries(read.dacl());
}

std::vector<BYTE> TestAccountSid() {
  ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return {};
  DWORD size = 0;
  // The first call is given no buffer; it fails but reports the needed size in `size`.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size < sizeof(TOKEN_USER)) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  // User.Sid points into `buffer`, so the SID's bytes are copied out before the buffer goes.
  const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  const BYTE* bytes = static_cast<const BYTE*>(user);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(user));
}

std::vector<AllowedEntry> TestAccountEntries(const ACL* dacl) {
  std::vector<BYTE> account = TestAccountSid();
  // An empty account is passed as null, so EntriesFor returns nothing instead of comparing against
  // empty bytes.
  return EntriesFor(dacl, account.empty() ? nullptr : account.data());
}

std::vector<AllowedEntry> TestAccountEntries(const std::wstring& path) {
  const ReadDacl read(path);
  return TestAccountEntries(read.dacl());
}

std::vector<BYTE> OtherAccountSid() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  // This builds S-1-5-21-111-222-333-1001: a domain-style account that the test token does not
  // hold.
  if (!AllocateAndInitializeSid(&nt, 5, SECURITY_NT_NON_UNIQUE, 111, 222, 333, 1001, 0, 0, 0, &sid))
    return {};
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  // The SID is copied so FreeSid can release the system allocation.
  std::vector<BYTE> copy(bytes, bytes + GetLengthSid(sid));
  FreeSid(sid);
  return copy;
}

namespace {

// Holds the owner bytes LookUpShellOwner reports. Set and cleared by ShellOwnedBy.
std::vector<BYTE> g_shellOwner;

// The Windows shell, run by `g_shellOwner`; none readable when it is empty.
bool LookUpShellOwner(ShellOwner& owner) {
  // Returning false models a shell whose owner cannot be read.
  if (g_shellOwner.empty()) return false;
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  owner.image = std::wstring(windows) + L"\\explorer.exe";
  owner.account = g_shellOwner;
  return true;
}

}  // namespace

// Every ShellOwnedBy shares g_shellOwner. The destructor removes the lookup and clears the owner,
// so only one should live at a time.
ShellOwnedBy::ShellOwnedBy(std::vector<BYTE> owner) {
  g_shellOwner = std::move(owner);
  SetShellOwnerLookupForTest(&LookUpShellOwner);
}

ShellOwnedBy::~ShellOwnedBy() {
  SetShellOwnerLookupForTest(nullptr);
  g_shellOwner.clear();
}

// The same whole-list copy as AclBytes, but reading the folder by path.
std::vector<BYTE> DaclBytes(const std::wstring& path) {
  const ReadDacl read(path);
  if (!read.dacl()) return std::vector<BYTE>();
  const BYTE* bytes = reinterpret_cast<const BYTE*>(read.dacl());
  return std::vector<BYTE>(bytes, bytes + read.dacl()->AclSize);
}

DaclWriteCapture::DaclWriteCapture() {
  // The old records are cleared before the writer is installed, so count() starts at zero for this
  // capture.
  Written().clear();
  SetFolderDaclWriterForTest(&KeepAndWrite);
}

DaclWriteCapture::~DaclWriteCapture() {
  // The writer is removed before the records are cleared, so no write lands in a list being
  // emptied.
  SetFolderDaclWriterForTest(nullptr);
  Written().clear();
}

size_t DaclWriteCapture::count() const { return Written().size(); }

const ACL* DaclWriteCapture::written(size_t i) const {
  // at(i) throws for i >= count(). The pointer refers to the stored copy of the written list.
  return reinterpret_cast<const ACL*>(Written().at(i).written.data());
}

// An entry counts as added when its exact bytes are absent from the list before. A changed mask
// therefore counts too: from before {A, B} to written {A, B', C}, both B' and C are reported if
// they are allowed entries.
std::vector<AllowedEntry> DaclWriteCapture::added(size_t i) const {
  const std::vector<std::vector<BYTE>> before = AceBytes(Written().at(i).before);
  std::vector<AllowedEntry> added;
  for (const std::vector<BYTE>& entry : AceBytes(Written().at(i).written)) {
    if (std::find(before.begin(), before.end(), entry) != before.end()) continue;
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(entry.data());
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const BYTE* sidBytes = static_cast<const BYTE*>(sid);
    added.push_back(AllowedEntry{allowed->Mask, allowed->Header.AceFlags,
                                 std::vector<BYTE>(sidBytes, sidBytes + GetLengthSid(sid))});
  }
  return added;
}

bool DaclWriteCapture::isProtected(size_t i) const {
  // Reads the PROTECTED flag from the SECURITY_INFORMATION that was passed to the write.
  return (Written().at(i).what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
}

std::vector<AllowedEntry> DaclWriteCapture::entries(size_t i) const {
  std::vector<AllowedEntry> entries;
  for (const std::vector<BYTE>& entry : AceBytes(Written().at(i).written)) {
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(entry.data());
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const BYTE* sidBytes = static_cast<const BYTE*>(sid);
    // Mask and SID are read at the ACCESS_ALLOWED_ACE offsets for every entry. Only an allowed
    // entry keeps its mask; any other type reports 0.
    entries.push_back(AllowedEntry{allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE ? allowed->Mask : 0,
                                   allowed->Header.AceFlags,
                                   std::vector<BYTE>(sidBytes, sidBytes + GetLengthSid(sid))});
  }
  return entries;
}

int DaclWriteCapture::addedCount(size_t i) const {
  // This is a plain difference of entry counts, negative when entries went. For example, 3 entries
  // before and 5 written gives 2.
  return static_cast<int>(AceBytes(Written().at(i).written).size()) -
         static_cast<int>(AceBytes(Written().at(i).before).size());
}

bool RuntimeKeepsFolderAcls() {
  // Makes a probe folder, grants Authenticated Users read access merged into its current list, and
  // writes that by name. It then reports whether an explicit allowed entry for the group reads
  // back. A failure at any step gives false.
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
  // With TRUSTEE_IS_SID, ptstrName carries the SID pointer rather than a name.
  access.Trustee.ptstrName = static_cast<LPWSTR>(users);
  PACL probeDacl = nullptr;
  const bool set =
      SetEntriesInAclW(1, &access, before.dacl(), &probeDacl) == ERROR_SUCCESS &&
      SetNamedSecurityInfoW(const_cast<LPWSTR>(probe.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, probeDacl, nullptr) == ERROR_SUCCESS;
  // Both allocations are freed before the read-back, which reads the folder afresh by path.
  LocalFree(probeDacl);
  FreeSid(users);
  return set && !AuthenticatedUsersEntries(probe).empty();
}
