// The folder checks: the seven checks of a chosen path, the install folder
// rules and the default drive, over fake drives and real scratch folders.
#include <gtest/gtest.h>

#include <string>

#include "app/install_path.h"
#include "tests/app/fake_drives.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// Q: is no drive of the Wine prefix, so paths on it never exist.
class CheckPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.drives[L"Q:\\"] = FakeDrive{DRIVE_FIXED, 10 * kGiB, 100 * kGiB, false};
    context_.drives = &drives_;
  }

  bool Check(const std::wstring& path, uint64_t needed = 2 * kGiB) {
    needed_ = needed;
    return CheckPath(path, needed_, context_, message_, disk_);
  }

  FakeDrives drives_;
  PathCheckContext context_;
  uint64_t needed_ = 0;
  PathCheckMessage message_;
  DiskUsage disk_;
};

struct RefusedCase {
  std::wstring path;
  const wchar_t* message;
};

TEST_F(CheckPathTest, RefusedPaths) {
  const RefusedCase cases[] = {
      {L"Q:\\$RECYCLE.BIN\\x", L"TIPS_RECYCLE_PATH"},
      {L"Q:\\a\\$Recycle.Bin", L"TIPS_RECYCLE_PATH"},
      {L"Q:\\" + std::wstring(198, L'a'), L"TIPS_INVALID_PATH_TOO_LONG"},  // 201 characters
      {L"Q:\\" + std::wstring(250, L'a'), L"TIPS_INVALID_PATH_TOO_LONG"},
      {L"Q:", L"invalid path:illegal path"},
      {L"", L"invalid path:illegal path"},
      {L"Q:games", L"invalid path:illegal path"},
      {L"\\\\server\\share", L"invalid path:illegal path"},
      {L"Q:\\", L"TIPS_INVALID_PATH_ILLEGAL"},
      {L"Q:/\\/", L"TIPS_INVALID_PATH_ILLEGAL"},
      {L"R:\\games", L"无效路径:非本地有效磁盘路径"},  // a drive that does not answer
      {L"Q:\\ga<mes", L"无效路径:包含非法字符串(:<>\"|?*)"},
      {L"Q:\\ga\"mes", L"无效路径:包含非法字符串(:<>\"|?*)"},
      {L"Q:\\a:b", L"无效路径:包含非法字符串(:<>\"|?*)"},
      {L"Q:\\a|b?*", L"无效路径:包含非法字符串(:<>\"|?*)"},
  };
  for (const RefusedCase& c : cases) {
    EXPECT_FALSE(Check(c.path)) << c.path.size();
    EXPECT_EQ(c.message, message_.text) << c.path.size();
    EXPECT_FALSE(disk_.known);
  }
}

TEST_F(CheckPathTest, TwoHundredCharactersPassTheLengthCheck) {
  EXPECT_TRUE(Check(L"Q:\\" + std::wstring(197, L'a')));
  EXPECT_EQ(SizeMessage::kInstallSize, message_.size);
  EXPECT_EQ(2 * kGiB, message_.bytes);
}

TEST_F(CheckPathTest, ChineseFolderNameIsAccepted) {
  EXPECT_TRUE(Check(L"Q:\\游戏\\魔维萨"));
  EXPECT_TRUE(disk_.known);
  EXPECT_EQ(10 * kGiB, disk_.available);
  EXPECT_EQ(100 * kGiB, disk_.total);
  EXPECT_EQ(2 * kGiB, disk_.needed);
}

TEST_F(CheckPathTest, FreeSpaceMustExceedTheNeed) {
  EXPECT_TRUE(Check(L"Q:\\games", 10 * kGiB - 1));
  EXPECT_FALSE(Check(L"Q:\\games", 10 * kGiB));  // exactly as many free bytes as needed
  EXPECT_EQ(SizeMessage::kNoSpace, message_.size);
  EXPECT_EQ(0u, message_.bytes) << "refused with none missing";
  EXPECT_TRUE(disk_.known);
  EXPECT_FALSE(Check(L"Q:\\games", 12 * kGiB));
  EXPECT_EQ(2 * kGiB, message_.bytes) << "the bytes missing";
}

TEST_F(CheckPathTest, RepositorySizeReplacesTheNeed) {
  context_.repo_uncompressed_size = [] { return 11 * kGiB; };
  EXPECT_FALSE(Check(L"Q:\\games", 1));
  EXPECT_EQ(11 * kGiB, needed_);
  EXPECT_EQ(11 * kGiB, disk_.needed);
  context_.repo_uncompressed_size = [] { return uint64_t(0); };
  EXPECT_TRUE(Check(L"Q:\\games", 1));
  EXPECT_EQ(1u, needed_);
}

TEST_F(CheckPathTest, ExistingPaths) {
  testsupport::ScratchDir scratch;
  const std::wstring root = DriveRootOf(scratch.path());
  ASSERT_FALSE(root.empty());
  drives_.drives[root] = FakeDrive{DRIVE_FIXED, 10 * kGiB, 100 * kGiB, false};

  const std::wstring folder = scratch.Join(L"game");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(Check(folder));
  EXPECT_EQ(0u, GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_READONLY) << "read-only cleared";

  const std::wstring file = scratch.Join(L"file.txt");
  ASSERT_TRUE(testsupport::WriteTextFile(file, "x"));
  EXPECT_FALSE(Check(file));
  EXPECT_EQ(L"TIPS_INVALID_PATH_NO_PERMISSION", message_.text);

  drives_.no_write_access.insert(folder);
  EXPECT_FALSE(Check(folder));
  EXPECT_EQ(L"TIPS_INVALID_PATH_NO_PERMISSION", message_.text);
}

TEST(HasWriteAccessTest, OwnScratchFolderIsWritable) {
  testsupport::ScratchDir scratch;
  EXPECT_TRUE(HasWriteAccess(scratch.path()));
  EXPECT_FALSE(HasWriteAccess(scratch.Join(L"missing")));
}

struct InstallDirCase {
  const wchar_t* chosen;
  InstallDirNames names;
  const wchar_t* expected;
};

InstallDirNames Names(const wchar_t* en, const wchar_t* cn = L"", bool useCn = false, bool launcher = false) {
  InstallDirNames names;
  names.en_name = en;
  names.cn_name = cn;
  names.use_cn = useCn;
  names.is_launcher = launcher;
  return names;
}

TEST(MakeInstallDirTest, Table) {
  const InstallDirCase cases[] = {
      {L"D:\\Games\\", Names(L"Morvessa"), L"D:\\Games\\Morvessa"},
      {L"D:\\Games//", Names(L"Morvessa"), L"D:\\Games\\Morvessa"},
      {L"D:\\Morvessa", Names(L"Morvessa"), L"D:\\Morvessa"},
      {L"D:\\MorvessaOld", Names(L"Morvessa"), L"D:\\MorvessaOld"},      // a substring is enough
      {L"D:\\morvessa", Names(L"Morvessa"), L"D:\\morvessa\\Morvessa"},  // case-sensitive
      {L"D:\\Games", Names(L""), L"D:\\Games"},                          // an empty name counts as contained
      {L"D:\\Games", Names(L"Morvessa", L"魔维萨", true), L"D:\\Games\\魔维萨"},
      {L"D:\\魔维萨", Names(L"Morvessa", L"魔维萨", true), L"D:\\魔维萨\\Morvessa"},
      {L"D:\\魔维萨\\Morvessa", Names(L"Morvessa", L"魔维萨", true), L"D:\\魔维萨\\Morvessa"},
      {L"D:\\Launcher", Names(L"Game", L"", false, true), L"D:\\Launcher\\Game\\launcher"},
      {L"D:\\Game\\LAUNCHER", Names(L"Game", L"", false, true), L"D:\\Game\\LAUNCHER"},
      {L"D:\\Game", Names(L"Game", L"", false, true), L"D:\\Game\\launcher"},
      {L"D:\\", Names(L"Game"), L"D:\\Game"},
  };
  for (const InstallDirCase& c : cases) {
    std::wstring installDir, message;
    EXPECT_TRUE(MakeInstallDir(c.chosen, c.names, installDir, message)) << c.chosen;
    EXPECT_EQ(c.expected, installDir) << c.chosen;
  }
}

TEST(MakeInstallDirTest, TooLongIsRefused) {
  std::wstring installDir, message;
  const std::wstring chosen = L"D:\\" + std::wstring(248, L'a');  // 251 + "\Morvessa" = 260
  EXPECT_TRUE(MakeInstallDir(chosen, Names(L"Morvessa"), installDir, message));
  EXPECT_EQ(260u, installDir.size());
  EXPECT_FALSE(MakeInstallDir(chosen + L"b", Names(L"Morvessa"), installDir, message));
  EXPECT_EQ(L"Invalid path: The download path is too long", message);
}

TEST(EndSeparatorPositionTest, Table) {
  EXPECT_EQ(2u, EndSeparatorPosition(L"D:\\"));
  EXPECT_EQ(2u, EndSeparatorPosition(L"D:\\/\\"));
  EXPECT_EQ(1u, EndSeparatorPosition(L"D:"));
  EXPECT_EQ(3u, EndSeparatorPosition(L"D:\\a"));
  EXPECT_EQ(4u, EndSeparatorPosition(L"D:\\a\\"));
  EXPECT_EQ(0u, EndSeparatorPosition(L"\\\\"));
}

class ChooseDefaultRootTest : public ::testing::Test {
 protected:
  void Add(const wchar_t* root, uint64_t freeGib, bool ssd, UINT type = DRIVE_FIXED) {
    drives_.drives[root] = FakeDrive{type, freeGib * kGiB, 500 * kGiB, ssd};
  }
  std::wstring Choose(uint64_t neededGib = 2) { return ChooseDefaultRoot(drives_, neededGib * kGiB); }
  FakeDrives drives_;
};

TEST_F(ChooseDefaultRootTest, NoOtherDriveGivesC) { EXPECT_EQ(L"C:\\", Choose()); }

TEST_F(ChooseDefaultRootTest, SolidStateFirst) {
  Add(L"C:\\", 900, true);  // never a candidate
  Add(L"D:\\", 300, false);
  Add(L"E:\\", 50, true);
  Add(L"F:\\", 80, true);
  EXPECT_EQ(L"F:\\", Choose());
}

TEST_F(ChooseDefaultRootTest, SolidStateTooSmallLosesToRotatingWithRoom) {
  Add(L"D:\\", 1, true);
  Add(L"E:\\", 3, false);
  EXPECT_EQ(L"E:\\", Choose());
}

TEST_F(ChooseDefaultRootTest, TieKeepsTheEarlierLetter) {
  Add(L"G:\\", 30, false);
  Add(L"E:\\", 30, false);
  EXPECT_EQ(L"E:\\", Choose());
}

TEST_F(ChooseDefaultRootTest, NeitherHasRoomGivesC) {
  Add(L"D:\\", 1, true);
  Add(L"E:\\", 1, false);
  Add(L"C:\\", 0, false);
  EXPECT_EQ(L"C:\\", Choose(5));
}

TEST_F(ChooseDefaultRootTest, ExactlyTheNeedIsEnough) {
  Add(L"D:\\", 2, false);
  EXPECT_EQ(L"D:\\", Choose(2));
}

TEST_F(ChooseDefaultRootTest, OnlyFixedDrivesCount) {
  Add(L"D:\\", 900, false, DRIVE_REMOVABLE);
  Add(L"E:\\", 900, true, DRIVE_REMOTE);
  Add(L"Z:\\", 10, false);
  EXPECT_EQ(L"Z:\\", Choose());
}

}  // namespace
