// The folder checks: the seven checks of a chosen path, the install folder
// rules and the default drive, over fake drives and real scratch folders.
#include <gtest/gtest.h>

#include <string>

#include "app/held_bytes.h"
#include "app/install_path.h"
#include "app/stage_base.h"
#include "common/path_util.h"
#include "tests/app/fake_drives.h"
#include "tests/support/test_support.h"

namespace {

// One gibibyte, 2^30 bytes; the fake drives' sizes and the needs are given in it.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// Q: is no drive of the Wine prefix, so paths on it never exist.
class CheckPathTest : public ::testing::Test {
 protected:
  // Q: is a fixed drive with 10 GiB free of 100 GiB and is not solid state, so a well-formed path
  // under it passes or fails on space alone.
  void SetUp() override {
    drives_.drives[L"Q:\\"] = FakeDrive{DRIVE_FIXED, 10 * kGiB, 100 * kGiB, false};
    context_.drives = &drives_;
  }

  // needed_ is kept as a member because CheckPath writes the need it used back through it; tests
  // read it afterwards.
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

// Each refused path must return false, name its message key and leave the disk figures unknown, so
// none of these reaches the space check.
TEST_F(CheckPathTest, RefusedPaths) {
  const RefusedCase cases[] = {
      {L"Q:\\$RECYCLE.BIN\\x", L"TIPS_RECYCLE_PATH"},
      {L"Q:\\a\\$Recycle.Bin", L"TIPS_RECYCLE_PATH"},
      {L"Q:\\" + std::wstring(198, L'a'), L"TIPS_INVALID_PATH_TOO_LONG"},  // 201 characters
      {L"Q:\\" + std::wstring(250, L'a'), L"TIPS_INVALID_PATH_TOO_LONG"},
      {L"Q:", L"TIPS_INVALID_PATH_FORM"},
      {L"", L"TIPS_INVALID_PATH_FORM"},
      {L"Q:games", L"TIPS_INVALID_PATH_FORM"},
      {L"\\\\server\\share", L"TIPS_INVALID_PATH_FORM"},
      {L"Q:\\", L"TIPS_INVALID_PATH_ILLEGAL"},
      {L"Q:/\\/", L"TIPS_INVALID_PATH_ILLEGAL"},
      {L"R:\\games", L"TIPS_INVALID_PATH_NOT_LOCAL"},  // a drive that does not answer
      {L"Q:\\ga<mes", L"TIPS_INVALID_PATH_CHARACTERS"},
      {L"Q:\\ga\"mes", L"TIPS_INVALID_PATH_CHARACTERS"},
      {L"Q:\\a:b", L"TIPS_INVALID_PATH_CHARACTERS"},
      {L"Q:\\a|b?*", L"TIPS_INVALID_PATH_CHARACTERS"},
  };
  // Failures are tagged with the path's length, which tells the two long cases apart.
  for (const RefusedCase& c : cases) {
    EXPECT_FALSE(Check(c.path)) << c.path.size();
    EXPECT_EQ(c.message, message_.text) << c.path.size();
    EXPECT_FALSE(disk_.known);
  }
}

// "Q:\" plus 197 characters is 200, the longest length accepted; on success the size message
// carries the install size and the need.
TEST_F(CheckPathTest, TwoHundredCharactersPassTheLengthCheck) {
  EXPECT_TRUE(Check(L"Q:\\" + std::wstring(197, L'a')));
  EXPECT_EQ(SizeMessage::kInstallSize, message_.size);
  EXPECT_EQ(2 * kGiB, message_.bytes);
}

// The disk figures come from the fake Q: drive: 10 GiB available, 100 GiB total and the 2 GiB
// asked for.
TEST_F(CheckPathTest, ChineseFolderNameIsAccepted) {
  EXPECT_TRUE(Check(L"Q:\\游戏\\魔维萨"));
  EXPECT_TRUE(disk_.known);
  EXPECT_EQ(10 * kGiB, disk_.available);
  EXPECT_EQ(100 * kGiB, disk_.total);
  EXPECT_EQ(2 * kGiB, disk_.needed);
}

// Free space must be strictly greater than the need; the missing bytes are need minus free, e.g.
// 12 GiB - 10 GiB = 2 GiB.
TEST_F(CheckPathTest, FreeSpaceMustExceedTheNeed) {
  EXPECT_TRUE(Check(L"Q:\\games", 10 * kGiB - 1));
  EXPECT_FALSE(Check(L"Q:\\games", 10 * kGiB));  // exactly as many free bytes as needed
  EXPECT_EQ(SizeMessage::kNoSpace, message_.size);
  EXPECT_EQ(0u, message_.bytes) << "refused with none missing";
  EXPECT_TRUE(disk_.known);
  EXPECT_FALSE(Check(L"Q:\\games", 12 * kGiB));
  EXPECT_EQ(2 * kGiB, message_.bytes) << "the bytes missing";
}

// A nonzero repository size overrides the caller's need and is written back (11 GiB > 10 GiB free,
// so refused); zero leaves the caller's 1 byte in place.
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
  // The scratch folder's real drive is registered as a fake one, so its space check passes and
  // only the folder itself decides.
  drives_.drives[root] = FakeDrive{DRIVE_FIXED, 10 * kGiB, 100 * kGiB, false};

  const std::wstring folder = scratch.Join(L"game");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A read-only folder is accepted, and checking it clears the read-only bit.
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(Check(folder));
  EXPECT_EQ(0u, GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_READONLY) << "read-only cleared";

  const std::wstring file = scratch.Join(L"file.txt");
  ASSERT_TRUE(testsupport::WriteTextFile(file, "x"));
  // An existing file is refused with the permission message, not the form message.
  EXPECT_FALSE(Check(file));
  EXPECT_EQ(L"TIPS_INVALID_PATH_NO_PERMISSION", message_.text);

  // Marking the folder unwritable in the fakes refuses it with the same message.
  drives_.no_write_access.insert(folder);
  EXPECT_FALSE(Check(folder));
  EXPECT_EQ(L"TIPS_INVALID_PATH_NO_PERMISSION", message_.text);
}

// 10,000 bytes needed and 5,000 free: only a folder whose earlier download
// already holds more than half of it passes.
TEST_F(CheckPathTest, WhatTheInstallFolderHoldsIsNotNeededAgain) {
  // Traced for "part of the download": 10000 - 6000 held = 4000 shown as needed, and 5000 free >
  // 4000 passes. For "empty folder", 10000 is needed, and the message's bytes are 10000 - 5000 =
  // 5000 missing.
  struct HeldCase {
    const char* name;
    size_t held;  // bytes already under the install folder; npos: no folder
    bool ok;
    uint64_t need;  // what the disk panel shows as needed
  } cases[] = {
      {"no folder", std::string::npos, false, 10000}, {"empty folder", 0, false, 10000},
      {"part of the download", 6000, true, 4000},     {"all of it", 10000, true, 0},
      {"more than all of it", 12000, true, 0},
  };
  InstallDirNames names;
  names.en_name = L"Morvessa";
  // With only the English name set, the install folder looked at is the chosen path plus
  // "\Morvessa".
  context_.install_names = names;
  for (const HeldCase& c : cases) {
    // A fresh scratch folder for each case, so no case sees an earlier case's files.
    testsupport::ScratchDir scratch;
    const std::wstring root = DriveRootOf(scratch.path());
    ASSERT_FALSE(root.empty());
    drives_.drives[root] = FakeDrive{DRIVE_FIXED, 5000, 100 * kGiB, false};
    const std::wstring chosen = scratch.Join(L"games");
    if (c.held != std::string::npos) {
      const std::wstring installDir = chosen + L"\\Morvessa";
      ASSERT_TRUE(CreateDirectoryRecursive((installDir + L"\\data").c_str()));
      // Split over a file at the top and one in a sub-folder.
      ASSERT_TRUE(testsupport::WriteTextFile(installDir + L"\\a.pak", std::string(c.held / 2, 'x')));
      // The second half is held minus half, so the two files add up to exactly held even when it
      // is odd.
      ASSERT_TRUE(
          testsupport::WriteTextFile(installDir + L"\\data\\b.pak", std::string(c.held - c.held / 2, 'y')));
    }
    EXPECT_EQ(c.ok, Check(chosen, 10000)) << c.name;
    // Held bytes lower only the figure shown on the disk panel; the need written back stays the
    // game's size.
    EXPECT_EQ(10000u, needed_) << c.name << ": the game's size stays";
    EXPECT_EQ(c.need, disk_.needed) << c.name;
    // When refused, the message carries the shortfall: shown need minus the 5000 free.
    EXPECT_EQ(c.ok ? c.need : c.need - 5000, message_.bytes) << c.name;
  }
}

TEST(CountHeldBytesTest, CountsFilesAtEveryDepthAndStopsAtItsBound) {
  testsupport::ScratchDir scratch;
  const std::wstring folder = scratch.Join(L"game");
  ASSERT_TRUE(CreateDirectoryRecursive((folder + L"\\a\\b").c_str()));
  ASSERT_TRUE(testsupport::WriteTextFile(folder + L"\\one", std::string(100, 'x')));
  ASSERT_TRUE(testsupport::WriteTextFile(folder + L"\\a\\b\\two", std::string(20, 'x')));
  // 100 bytes at the top plus 20 two folders down make 120.
  EXPECT_EQ(120u, CountHeldBytes(folder, StageLog()));
  EXPECT_EQ(0u, CountHeldBytes(scratch.Join(L"missing"), StageLog()));
  EXPECT_EQ(0u, CountHeldBytes(folder + L"\\one", StageLog())) << "a file is no folder";
  // Four entries in all: a bound of two stops before the whole tree is read.
  EXPECT_LT(CountHeldBytes(folder, StageLog(), 2), 120u);
}

// The write check is made on the real file system: the test's own folder is writable and a missing
// one is not.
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

// Defaults give an English-only game with no Chinese name.
InstallDirNames Names(const wchar_t* en, const wchar_t* cn = L"", bool useCn = false, bool launcher = false) {
  InstallDirNames names;
  names.en_name = en;
  names.cn_name = cn;
  names.use_cn = useCn;
  names.is_launcher = launcher;
  return names;
}

// Trailing separators of either kind are dropped before joining. The name is added unless the
// chosen path already contains it as a case-sensitive substring. Launchers get a further
// "\launcher".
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
  // Every row must succeed and give exactly the expected folder.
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
  // One more character makes 261, past the 260 limit, so it is refused with its own message.
  EXPECT_FALSE(MakeInstallDir(chosen + L"b", Names(L"Morvessa"), installDir, message));
  EXPECT_EQ(L"TIPS_INSTALL_PATH_TOO_LONG", message);
}

// Gives the index where the trailing run of separators starts. With no such run it gives the last
// character's index: "D:\a\" gives 4 and "D:\a" gives 3.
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
    // Every fake drive totals 500 GiB; only free space, type and solid state vary.
    drives_.drives[root] = FakeDrive{type, freeGib * kGiB, 500 * kGiB, ssd};
  }
  // The need defaults to 2 GiB.
  std::wstring Choose(uint64_t neededGib = 2) { return ChooseDefaultRoot(drives_, neededGib * kGiB); }
  FakeDrives drives_;
};

// With no drives registered the default falls back to C:\.
TEST_F(ChooseDefaultRootTest, NoOtherDriveGivesC) { EXPECT_EQ(L"C:\\", Choose()); }

// Solid-state drives beat rotating ones with more room. Among them the larger free space wins, so
// F: (80) beats E: (50).
TEST_F(ChooseDefaultRootTest, SolidStateFirst) {
  Add(L"C:\\", 900, true);  // never a candidate
  Add(L"D:\\", 300, false);
  Add(L"E:\\", 50, true);
  Add(L"F:\\", 80, true);
  EXPECT_EQ(L"F:\\", Choose());
}

// A solid-state drive without room for the need is passed over.
TEST_F(ChooseDefaultRootTest, SolidStateTooSmallLosesToRotatingWithRoom) {
  Add(L"D:\\", 1, true);
  Add(L"E:\\", 3, false);
  EXPECT_EQ(L"E:\\", Choose());
}

// G: is added first, but the earlier letter still wins the tie.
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

// Free space equal to the need qualifies here, unlike the path check, which wants strictly more.
TEST_F(ChooseDefaultRootTest, ExactlyTheNeedIsEnough) {
  Add(L"D:\\", 2, false);
  EXPECT_EQ(L"D:\\", Choose(2));
}

// Removable and remote drives are ignored despite their room.
TEST_F(ChooseDefaultRootTest, OnlyFixedDrivesCount) {
  Add(L"D:\\", 900, false, DRIVE_REMOVABLE);
  Add(L"E:\\", 900, true, DRIVE_REMOTE);
  Add(L"Z:\\", 10, false);
  EXPECT_EQ(L"Z:\\", Choose());
}

}  // namespace
