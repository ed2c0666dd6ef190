// The rights a folder this run made grants the unelevated launcher: the
// player's account alone, in the access list written (and, where the
// runtime keeps access lists, read back from the folder); a folder that
// existed keeps its own.
#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace

// The player is the shell's owner, which an elevation with another
// administrator's credentials makes differ from the program's account; the
// program's own account stands in only when the shell's owner cannot be read.
TEST(FolderGrant, GrantsTheShellsOwnerElseTheProgramsAccount) {
  ASSERT_NE(TestAccountSid(), OtherAccountSid());
  const struct {
    const char* what;
    std::vector<BYTE> shellOwner;
    std::vector<BYTE> granted;
    size_t loggedUnreadable;
  } cases[] = {
      {"the shell is another account's", OtherAccountSid(), OtherAccountSid(), 0},
      {"the shell's owner cannot be read", {}, TestAccountSid(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir scratch;
    const std::wstring folder = scratch.Join(L"made");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const ShellOwnedBy shell(c.shellOwner);
    testsupport::LogCapture log;
    DaclWriteCapture capture;
    EXPECT_TRUE(GrantPlayerModify(folder, StageLog()));
    ExpectGrantedToTheAccountAlone(capture, c.granted);
    EXPECT_EQ(c.loggedUnreadable, log.Count(L"the shell's account cannot be read")) << log.Joined();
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
