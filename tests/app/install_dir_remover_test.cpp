// Removal of the install folder through the file API.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/install_dir_remover.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "attribution_test_support.h"
#include "test_support.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeTree(const std::wstring& root) {
  ASSERT_TRUE(CreateDirectoryRecursive((root + L"\\a\\b\\c").c_str()));
  ASSERT_TRUE(WriteTextFile(root + L"\\top.txt", "1"));
  ASSERT_TRUE(WriteTextFile(root + L"\\a\\b\\deep.txt", "2"));
  ASSERT_TRUE(WriteTextFile(root + L"\\a\\b\\c\\locked.txt", "3"));
  ASSERT_TRUE(SetFileAttributesW((root + L"\\a\\b\\c\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW((root + L"\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY));
}

}  // namespace

TEST(InstallDirRemover, RemovesNestedAndReadOnlyEntries) {
  ScratchDir dir;
  const std::wstring game = dir.Join(L"Morvessa");
  MakeTree(game);
  ASSERT_TRUE(WriteTextFile(dir.Join(L"beside.txt"), "stays"));
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger()));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(Exists(dir.Join(L"beside.txt")));
}

TEST(InstallDirRemover, NamesThatACommandInterpreterWouldExpandRemoveOnlyThemselves) {
  ScratchDir dir;  // itself inside %TEMP%: expanding the name would remove it
  ASSERT_TRUE(WriteTextFile(dir.Join(L"beside.txt"), "stays"));
  for (const wchar_t* name : {L"%TEMP%", L"a & rd b", L"x%TEMP%y", L"游戏 目录"}) {
    const std::wstring game = dir.Join(name);
    MakeTree(game);
    EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger())) << name;
    EXPECT_FALSE(Exists(game)) << name;
  }
  EXPECT_TRUE(Exists(dir.Join(L"beside.txt")));
}

TEST(InstallDirRemover, TrailingSeparatorAndMissingFolder) {
  ScratchDir dir;
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  EXPECT_TRUE(RemoveDirectoryTree(game + L"\\", TestLogger()));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger()));  // already gone
  EXPECT_TRUE(Exists(dir.path()));
}

TEST(InstallDirRemover, RefusesRootsEmptyPathsAndFiles) {
  ScratchDir dir;
  ASSERT_TRUE(WriteTextFile(dir.Join(L"file.txt"), "x"));
  LogCapture log;
  EXPECT_FALSE(RemoveDirectoryTree(L"", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(L"C:\\", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(L"\\\\server\\share", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(dir.Join(L"file.txt"), TestLogger()));
  EXPECT_TRUE(Exists(dir.Join(L"file.txt")));
  EXPECT_TRUE(log.Contains(L"refused"));
}

TEST(InstallDirRemover, ALinkInsideIsRemovedWithoutTouchingItsTarget) {
  ScratchDir dir;
  const std::wstring outside = dir.Join(L"outside");
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(outside + L"\\precious.txt", "keep"));
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  using CreateLinkFn = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  auto createLink = reinterpret_cast<CreateLinkFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "CreateSymbolicLinkW")));
  // Some systems report success without making the link: check it is there.
  if (!createLink || !createLink((game + L"\\link").c_str(), outside.c_str(), 1 /* directory */) ||
      !Exists(game + L"\\link")) {
    GTEST_SKIP() << "no directory links here";
  }
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger()));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
}
