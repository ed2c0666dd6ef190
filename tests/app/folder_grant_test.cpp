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
void ExpectGrantedToTheAccountAlone(const DaclWriteCapture& capture) {
  ASSERT_EQ(1u, capture.count());
  EXPECT_EQ(1, capture.addedCount(0)) << "one entry added, the entries it had stay";
  const std::vector<AllowedEntry> added = capture.added(0);
  ASSERT_EQ(1u, added.size());
  EXPECT_EQ(TestAccountSid(), added[0].sid) << "granted to another account or a group";
  ExpectModifyGrantedInherited(added);
}

}  // namespace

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
    DaclWriteCapture capture;
    ASSERT_TRUE(WritePromoteIdFile(made, L"X7Q2", StageLog()));
    ExpectGrantedToTheAccountAlone(capture);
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
