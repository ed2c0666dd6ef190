// The promote-id file: its folder, its exact bytes, and the names and
// planted files it refuses to write through.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "app/folder_grant.h"
#include "app/promote_id_file.h"
#include "common/config_file.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "attribution_test_support.h"
#include "tests/support/folder_link.h"
#include "tests/support/test_support.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

bool IsEmptyFolder(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") empty = false;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return empty;
}

}  // namespace

// The folder is machine-wide and made elevated: it comes from the machine's
// registry through the shell, and no variable of the environment a parent
// hands down moves it (a planted ProgramData made the run create
// "<chosen>\intl_ua\<id>").
TEST(PromoteIdFile, FolderIsTheMachinesCommonAppDataWhateverTheEnvironmentSays) {
  wchar_t common[MAX_PATH] = {};
  ASSERT_TRUE(
      SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)));
  ASSERT_NE(std::wstring(common), L"C:\\PD");
  const struct {
    const wchar_t* programData;
    const wchar_t* allUsers;
  } environments[] = {{L"C:\\PD", L"C:\\AU"}, {nullptr, L"C:\\AU"}, {nullptr, nullptr}};
  for (const auto& environment : environments) {
    ScopedEnv programData(L"ProgramData", environment.programData);
    ScopedEnv allUsers(L"ALLUSERSPROFILE", environment.allUsers);
    std::wstring folder;
    ASSERT_TRUE(GetPromoteIdFolder(L"1234", TestLogger(), folder));
    EXPECT_EQ(folder, std::wstring(common) + L"\\intl_ua\\1234");
    ASSERT_TRUE(GetPromoteIdFolder(L"", TestLogger(), folder));
    EXPECT_EQ(folder, std::wstring(common) + L"\\intl_ua");
  }
}

// IntlGameID names one folder inside "intl_ua", by the rule the promote id
// follows: a path, "..", a drive or a device name gives no folder at all.
TEST(PromoteIdFile, AnIntlGameIdThatIsNoPlainFileNameGivesNoFolder) {
  ScopedEnv programData(L"ProgramData", L"C:\\PD");
  for (const wchar_t* id : {L"..\\..", L"..", L".", L"a\\b", L"a/b", L"C:\\x", L"x:y", L"CON", L"a*b"}) {
    LogCapture log;
    std::wstring folder = L"unchanged";
    EXPECT_FALSE(GetPromoteIdFolder(id, TestLogger(), folder)) << id;
    EXPECT_EQ(folder, L"unchanged") << id;
    EXPECT_TRUE(log.Contains(L"is no plain file name")) << id;
  }
  std::wstring folder;
  ASSERT_TRUE(GetPromoteIdFolder(L"morvessa.intl v2", TestLogger(), folder));
  EXPECT_NE(folder.find(L"\\intl_ua\\morvessa.intl v2"), std::wstring::npos) << folder;
}

TEST(PromoteIdFile, CreatesTheFoldersAndWritesExactlyTheIdBytes) {
  ScratchDir dir;
  const std::wstring folder = dir.Join(L"intl_ua\\1234");
  ASSERT_TRUE(WritePromoteIdFile(folder, L"X7Q2", TestLogger()));
  EXPECT_EQ(FileBytes(folder + L"\\X7Q2.pv.intl"), "X7Q2");
}

TEST(PromoteIdFile, WritesAnIdWithDotsBlanksAndOtherScripts) {
  ScratchDir dir;
  ASSERT_TRUE(WritePromoteIdFile(dir.path(), L"v1.2 b+游戏", TestLogger()));
  EXPECT_EQ(FileBytes(dir.Join(L"v1.2 b+游戏.pv.intl")), "v1.2 b+\xE6\xB8\xB8\xE6\x88\x8F");
}

TEST(PromoteIdFile, ReplacesALongerOldFile) {
  ScratchDir dir;
  ASSERT_TRUE(WriteTextFile(dir.Join(L"ab.pv.intl"), "a much longer earlier content\r\n"));
  ASSERT_TRUE(WritePromoteIdFile(dir.path(), L"ab", TestLogger()));
  EXPECT_EQ(FileBytes(dir.Join(L"ab.pv.intl")), "ab");
}

TEST(PromoteIdFile, RefusesIdsThatAreNoPlainFileName) {
  ScratchDir dir;
  const std::wstring folder = dir.Join(L"intl_ua");
  for (const wchar_t* id : {L"..\\x", L"a:b", L"CON", L"", L"a/b"}) {
    LogCapture log;
    EXPECT_FALSE(WritePromoteIdFile(folder, id, TestLogger())) << id;
    EXPECT_TRUE(log.Contains(L"is no plain file name")) << id;
  }
  EXPECT_TRUE(IsEmptyFolder(dir.path()));  // not even the folder was made
}

TEST(PromoteIdFile, DoesNotWriteThroughAPlantedHardLink) {
  ScratchDir dir;
  const std::wstring victim = dir.Join(L"victim.txt");
  ASSERT_TRUE(WriteTextFile(victim, "keep me"));
  const std::wstring folder = dir.Join(L"intl_ua");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  if (!CreateHardLinkW((folder + L"\\X7Q2.pv.intl").c_str(), victim.c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here";
  }
  LogCapture log;
  EXPECT_FALSE(WritePromoteIdFile(folder, L"X7Q2", TestLogger()));
  EXPECT_EQ(FileBytes(victim), "keep me");
  EXPECT_TRUE(log.Contains(L"is no regular file"));
}

TEST(PromoteIdFile, DoesNotWriteIntoAFolderOfTheSameName) {
  ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryW(dir.Join(L"X7Q2.pv.intl").c_str(), nullptr));
  EXPECT_FALSE(WritePromoteIdFile(dir.path(), L"X7Q2", TestLogger()));
}

namespace {

// Played by the access-list seam, which runs after the folders were checked
// and before the file is written: moves the new folder aside and puts a
// link to another folder in its place, when it can.
struct Swap {
  std::wstring folder;
  std::wstring outside;
  bool swapped = false;
};
Swap* g_swap = nullptr;

DWORD SwapForLink(HANDLE, SECURITY_INFORMATION, PACL) {
  if (MoveFileW(g_swap->folder.c_str(), (g_swap->folder + L"-aside").c_str())) {
    g_swap->swapped = testsupport::MakeFolderLink(g_swap->folder, g_swap->outside);
  }
  return ERROR_SUCCESS;
}

}  // namespace

// The folder checked is the folder written: it cannot be swapped for a link
// between the check and the file's creation, and the file lands in it.
TEST(PromoteIdFile, TheFolderCannotBeSwappedForALinkBeforeTheFileIsWritten) {
  ScratchDir dir;
  ScratchDir outside;
  Swap swap{dir.Join(L"intl_ua\\1234"), outside.path()};
  g_swap = &swap;
  SetFolderDaclWriterForTest(&SwapForLink);
  const bool written = WritePromoteIdFile(swap.folder, L"X7Q2", TestLogger());
  SetFolderDaclWriterForTest(nullptr);
  g_swap = nullptr;
  EXPECT_TRUE(IsEmptyFolder(outside.path())) << "written through the link";
  EXPECT_FALSE(swap.swapped);
  EXPECT_TRUE(written);
  EXPECT_EQ(FileBytes(swap.folder + L"\\X7Q2.pv.intl"), "X7Q2");
  if (swap.swapped) {
    EXPECT_TRUE(testsupport::RemoveFolderLink(swap.folder));
  }
}
