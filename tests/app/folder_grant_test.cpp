// The rights of a folder this run made: protected, administrators only and
// the player reading until the install step, then the unelevated launcher's
// modify right for the player's account alone, in the access list written
// (and, where the runtime keeps access lists, read back from the folder); a
// folder that existed keeps its own; the player is the Windows shell's
// owner only.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <string>
#include <vector>

#include "app/folder_grant.h"
#include "app/promote_id_file.h"
#include "app/stage_base.h"
#include "tests/app/folder_rights.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

// The account's one entry: modify rights, inherited.
void ExpectModifyGrantedInherited(const std::vector<AllowedEntry>& entries) {
  ASSERT_EQ(1u, entries.size()) << "one entry for the player's account";
  EXPECT_EQ(kModifyRights, entries[0].mask);
  EXPECT_EQ(0u, entries[0].mask & (WRITE_DAC | WRITE_OWNER)) << "no change of permissions or owner";
  EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
            entries[0].flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE));
}

// The one list written adds one entry to those the folder had: modify
// rights, inherited, for the player's account and no group.
void ExpectGrantedToTheAccountAlone(const DaclWriteCapture& capture,
                                    const std::vector<BYTE>& player = TestAccountSid()) {
  ASSERT_EQ(1u, capture.count());
  EXPECT_EQ(1, capture.addedCount(0)) << "one entry added, the entries it had stay";
  const std::vector<AllowedEntry> added = capture.added(0);
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(player, added[0].sid) << "granted to another account or a group";
  ExpectModifyGrantedInherited(added);
}

std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof(sid);
  if (!CreateWellKnownSid(type, nullptr, sid, &size)) return {};
  return std::vector<BYTE>(sid, sid + size);
}

constexpr BYTE kInheritedBelow = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// The protected list: SYSTEM and Administrators full control, the player
// `playerRights`, each inherited below, nothing else and nothing inherited.
void ExpectProtectedList(const DaclWriteCapture& capture, size_t i, DWORD playerRights) {
  EXPECT_TRUE(capture.isProtected(i)) << "entries of the folder above would come in";
  const std::vector<AllowedEntry> entries = capture.entries(i);
  ASSERT_EQ(3u, entries.size());
  const std::vector<BYTE> expected[] = {WellKnown(WinLocalSystemSid), WellKnown(WinBuiltinAdministratorsSid),
                                        TestAccountSid()};
  const DWORD rights[] = {FILE_ALL_ACCESS, FILE_ALL_ACCESS, playerRights};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    bool found = false;
    for (const AllowedEntry& entry : entries) {
      if (entry.sid != expected[k]) continue;
      found = true;
      EXPECT_EQ(rights[k], entry.mask);
      EXPECT_EQ(kInheritedBelow, entry.flags) << "inherited below, itself not inherited";
    }
    EXPECT_TRUE(found);
  }
}

// The shell-owner lookups a test hands the grant.
std::wstring g_shellImage;
std::vector<BYTE> g_shellAccount;
bool FakeShellOwner(ShellOwner& owner) {
  owner.image = g_shellImage;
  owner.account = g_shellAccount;
  return true;
}
bool NoShellOwner(ShellOwner&) { return false; }

struct ShellOwnerSeam {
  explicit ShellOwnerSeam(ShellOwnerLookup lookup) { SetShellOwnerLookupForTest(lookup); }
  ~ShellOwnerSeam() { SetShellOwnerLookupForTest(nullptr); }
};

std::wstring WindowsFolderFile(const wchar_t* name) {
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + L"\\" + name;
}

}  // namespace

// Until the install step only an administrator may change what the elevated
// run starts from the folder; then the player may modify it, and the list
// stays protected.
TEST(FolderGrant, AMadeFolderIsProtectedAndThePlayerReadsThenModifiesIt) {
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"made");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  DaclWriteCapture capture;
  ASSERT_TRUE(ProtectMadeFolder(folder, StageLog()));
  ASSERT_EQ(1u, capture.count());
  ExpectProtectedList(capture, 0, kReadExecuteRights);
  ASSERT_TRUE(OpenProtectedFolderToPlayer(folder, StageLog()));
  ASSERT_EQ(2u, capture.count());
  ExpectProtectedList(capture, 1, kModifyRights);
}

// The list an earlier run left is recognised as the program's own: as
// written, and with the player's modify right; not once unprotected, with
// another account in it, or naming another player.
TEST(FolderGrant, RecognisesOnlyTheProgramsProtectedList) {
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"made");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  DaclWriteCapture capture;
  ASSERT_TRUE(ProtectMadeFolder(folder, StageLog()));
  const std::vector<BYTE> written(
      reinterpret_cast<const BYTE*>(capture.written(0)),
      reinterpret_cast<const BYTE*>(capture.written(0)) + capture.written(0)->AclSize);
  const ACL* list = reinterpret_cast<const ACL*>(written.data());
  const std::vector<BYTE> player = TestAccountSid();
  EXPECT_TRUE(IsProgramsProtectedList(list, SE_DACL_PROTECTED, player));
  EXPECT_FALSE(IsProgramsProtectedList(list, 0, player)) << "unprotected";
  EXPECT_FALSE(IsProgramsProtectedList(list, SE_DACL_PROTECTED, WellKnown(WinAuthenticatedUserSid)))
      << "another player";
  const auto withEntry = [&](const std::vector<BYTE>& sid, DWORD rights, std::vector<BYTE>& out) {
    EXPLICIT_ACCESSW access = {};
    access.grfAccessPermissions = rights;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(const_cast<BYTE*>(sid.data()));
    PACL made = nullptr;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetEntriesInAclW(1, &access, const_cast<ACL*>(list), &made));
    out.assign(reinterpret_cast<BYTE*>(made), reinterpret_cast<BYTE*>(made) + made->AclSize);
    LocalFree(made);
  };
  std::vector<BYTE> granted;
  withEntry(player, kModifyRights, granted);
  EXPECT_TRUE(
      IsProgramsProtectedList(reinterpret_cast<const ACL*>(granted.data()), SE_DACL_PROTECTED, player))
      << "after the grant";
  std::vector<BYTE> others;
  withEntry(WellKnown(WinAuthenticatedUserSid), kModifyRights, others);
  EXPECT_FALSE(
      IsProgramsProtectedList(reinterpret_cast<const ACL*>(others.data()), SE_DACL_PROTECTED, player))
      << "every signed-in account may modify";
  std::vector<BYTE> more;
  withEntry(player, FILE_ALL_ACCESS, more);
  EXPECT_FALSE(IsProgramsProtectedList(reinterpret_cast<const ACL*>(more.data()), SE_DACL_PROTECTED, player))
      << "the player may change the list";
}

// Where the runtime keeps lists, a folder left protected reads back as the
// program's own; one with the lists a folder gets from above does not.
TEST(FolderGrant, AFolderLeftProtectedIsRecognised) {
  if (!RuntimeKeepsFolderAcls()) GTEST_SKIP() << "this runtime keeps no access lists of files (Wine)";
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"made");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_FALSE(IsProgramsProtectedFolder(folder, StageLog()));
  ASSERT_TRUE(ProtectMadeFolder(folder, StageLog()));
  EXPECT_TRUE(IsProgramsProtectedFolder(folder, StageLog()));
}

// Any program may register the shell window while none is: its owner is
// the player only when its image is the Windows shell in the Windows
// folder; otherwise the program's own account is granted.
TEST(FolderGrant, ThePlayerIsTheShellsOwnerOnlyWhenItIsTheWindowsShell) {
  const std::vector<BYTE> other = WellKnown(WinLocalServiceSid);
  ASSERT_FALSE(other.empty());
  ASSERT_NE(other, TestAccountSid());
  struct Case {
    const char* what;
    ShellOwnerLookup lookup;
    std::wstring image;
    bool shellsAccount;
  };
  const Case cases[] = {
      {"the Windows shell", &FakeShellOwner, WindowsFolderFile(L"explorer.exe"), true},
      {"the Windows shell, other letter case", &FakeShellOwner, WindowsFolderFile(L"EXPLORER.EXE"), true},
      {"an explorer.exe elsewhere", &FakeShellOwner, L"C:\\Users\\Public\\explorer.exe", false},
      {"another program of the Windows folder", &FakeShellOwner, WindowsFolderFile(L"notepad.exe"), false},
      {"an unreadable image", &FakeShellOwner, L"", false},
      {"no shell window", &NoShellOwner, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_shellImage = c.image;
    g_shellAccount = other;
    const ShellOwnerSeam seam(c.lookup);
    testsupport::ScratchDir scratch;
    const std::wstring folder = scratch.Join(L"made");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    DaclWriteCapture capture;
    ASSERT_TRUE(GrantPlayerModify(folder, StageLog()));
    ASSERT_EQ(1u, capture.count());
    const std::vector<AllowedEntry> added = capture.added(0);
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(c.shellsAccount ? other : TestAccountSid(), added[0].sid);
  }
}

TEST(FolderGrant, WritesModifyInheritedForThePlayersAccountBesideTheEntriesItHad) {
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"made");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::vector<BYTE> before = DaclBytes(folder);
  ASSERT_FALSE(before.empty());
  DaclWriteCapture capture;
  EXPECT_TRUE(GrantPlayerModify(folder, StageLog()));
  ExpectGrantedToTheAccountAlone(capture);
  EXPECT_EQ(reinterpret_cast<const ACL*>(before.data())->AceCount + 1, capture.written(0)->AceCount)
      << "the entries it had stay";
}

TEST(FolderGrant, TheFolderKeepsTheListWritten) {
  if (!RuntimeKeepsFolderAcls()) GTEST_SKIP() << "this runtime keeps no access lists of files (Wine)";
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"made");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_TRUE(GrantPlayerModify(folder, StageLog()));
  ExpectModifyGrantedInherited(TestAccountEntries(folder));
  EXPECT_TRUE(AuthenticatedUsersEntries(folder).empty());
}

TEST(FolderGrant, RefusesWhatIsNoFolder) {
  testsupport::ScratchDir scratch;
  const std::wstring file = scratch.Join(L"file");
  ASSERT_TRUE(testsupport::WriteTextFile(file, "x"));
  DaclWriteCapture capture;
  EXPECT_FALSE(GrantPlayerModify(file, StageLog()));
  EXPECT_FALSE(GrantPlayerModify(scratch.Join(L"missing"), StageLog()));
  EXPECT_EQ(0u, capture.count());
}

TEST(FolderGrant, PromoteIdFolderMadeNowIsGrantedOneThatExistedIsUntouched) {
  testsupport::ScratchDir scratch;
  const std::wstring made = scratch.Join(L"intl_ua\\1234");
  {
    const ShellOwnedBy shell(OtherAccountSid());
    DaclWriteCapture capture;
    ASSERT_TRUE(WritePromoteIdFile(made, L"X7Q2", StageLog()));
    ExpectGrantedToTheAccountAlone(capture, OtherAccountSid());
  }

  const std::wstring existing = scratch.Join(L"intl_ua\\5678");
  ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
  const std::vector<BYTE> before = DaclBytes(existing);
  ASSERT_FALSE(before.empty());
  DaclWriteCapture capture;
  ASSERT_TRUE(WritePromoteIdFile(existing, L"X7Q2", StageLog()));
  EXPECT_EQ(0u, capture.count());
  EXPECT_EQ(before, DaclBytes(existing));
}
