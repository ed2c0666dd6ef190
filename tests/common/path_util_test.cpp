/*
 * Exercises the path helpers on real paths: where the executable lives, making relative paths
 * absolute, joining and splitting, spotting DOS device names, copying into fixed kPathUnits
 * buffers, creating folders, and reading sizes and existence. The folder-creating and size tests
 * work inside a ScratchDir. The rest use literal paths or the executable's own location.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "common/path_util.h"
#include "tests/support/test_support.h"

using testsupport::ScratchDir;

TEST(ExePaths, FolderAndPathAgree) {
  std::wstring path = GetExePath();
  std::wstring dir = GetExeDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), L'\\');
  // The folder has no trailing backslash and the path continues it with one, so
  // GetModuleFileNamePart, the rest of the path, starts with that backslash.
  EXPECT_EQ(path.substr(0, dir.size() + 1), dir + L"\\");
  EXPECT_EQ(GetExeDirString(), dir);
  EXPECT_STREQ(GetModulePath(), GetExePath());
  EXPECT_EQ(std::wstring(GetModuleFileNamePart()), path.substr(dir.size()));
  std::wstring moduleDir;
  ASSERT_TRUE(GetModuleDir(moduleDir));
  EXPECT_EQ(moduleDir, dir);
}

TEST(MakeAbsolutePath, Table) {
  const std::wstring exeDir = GetExeDir();
  // Relative inputs, "/x" among them, are appended to the executable's folder. Drive-relative
  // "C:x" and rooted "\root" come back unchanged, like full paths.
  struct Case {
    const wchar_t* in;
    std::wstring out;
  } cases[] = {
      {L"res\\", exeDir + L"\\res\\"},
      {L"/x", exeDir + L"\\/x"},
      {L"D:\\x", L"D:\\x"},
      {L"\\\\server\\share", L"\\\\server\\share"},
      {L"C:x", L"C:x"},
      {L"\\root", L"\\root"},
  };
  for (const Case& c : cases) {
    wchar_t out[kPathUnits];
    ASSERT_TRUE(MakeAbsolutePath(c.in, out)) << c.in;
    EXPECT_EQ(std::wstring(out), c.out) << c.in;
  }
  wchar_t out[kPathUnits];
  EXPECT_FALSE(MakeAbsolutePath(nullptr, out));
  // A full path longer than the buffer is refused, unlike the relative case below.
  EXPECT_FALSE(MakeAbsolutePath((L"C:\\" + std::wstring(300, L'a')).c_str(), out));
  // A relative path that does not fit is cut, not refused.
  ASSERT_TRUE(MakeAbsolutePath(std::wstring(300, L'a').c_str(), out));
  EXPECT_EQ(wcslen(out), kPathUnits - 1);
}

TEST(PathJoin, ExactlyOneBackslashAtTheSeam) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* joined;
  } cases[] = {
      {L"C:\\a", L"b", L"C:\\a\\b"},
      {L"C:\\a\\", L"b", L"C:\\a\\b"},
      {L"C:\\a", L"\\b", L"C:\\a\\b"},
      {L"C:\\a\\", L"\\b", L"C:\\a\\b"},
      {L"", L"b", L"b"},
      {L"C:\\a", L"", L"C:\\a\\"},
  };
  // An empty first part gives the second part alone, while an empty second part leaves a trailing
  // backslash.
  for (const Case& c : cases) EXPECT_EQ(PathJoin(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(PathPieces, ParentSiblingAndTrim) {
  wchar_t out[kPathUnits];
  ASSERT_TRUE(GetParentDir(L"C:\\a\\b.txt", out));
  EXPECT_STREQ(out, L"C:\\a");
  // Either kind of slash ends the parent. A path whose only separator is the leading one has no
  // parent, so the call fails.
  ASSERT_TRUE(GetParentDir(L"C:\\a\\b/c", out));
  EXPECT_STREQ(out, L"C:\\a\\b");
  EXPECT_FALSE(GetParentDir(L"\\top", out));

  ASSERT_TRUE(SiblingPath(L"C:\\dir\\app.exe", L"LogConfig.ini", out));
  EXPECT_STREQ(out, L"C:\\dir\\LogConfig.ini");
  // The sibling keeps the separator style of the given path, and a path without any separator gets
  // a backslash.
  ASSERT_TRUE(SiblingPath(L"C:/dir/app.exe", L"x.ini", out));
  EXPECT_STREQ(out, L"C:/dir/x.ini");
  ASSERT_TRUE(SiblingPath(L"plain", L"x.ini", out));
  EXPECT_STREQ(out, L"plain\\x.ini");

  EXPECT_EQ(TrimEndSeparators(L"C:\\a\\\\//"), L"C:\\a");
  EXPECT_EQ(TrimEndSeparators(L"\\/\\"), L"");
  EXPECT_EQ(TrimEndSeparators(L"C:\\a"), L"C:\\a");
}

TEST(DosDeviceName, EveryFormWindowsOpensAsADevice) {
  const struct {
    const wchar_t* name;
    bool device;
  } cases[] = {
      {L"CON", true},        {L"prn", true},
      {L"Aux", true},        {L"nUL", true},
      {L"COM0", true},       {L"com9", true},
      {L"LPT0", true},       {L"lpt5", true},
      {L"COM\u00B9", true},  {L"com\u00B2", true},
      {L"LPT\u00B3", true},  {L"lPt\u00B9", true},
      {L"con.png", true},    {L"COM\u00B2.txt.png", true},
      {L"nul.", true},       {L"NUL...", true},
      {L"AUX  ", true},      {L"LPT\u00B3 . .", true},
      {L"prn .png", true},   {L"Com1 .tar.gz", true},
      {L"CONOUT$", true},    {L"COM", false},
      {L"COM10", false},     {L"COM\u2074", false},
      {L"LPT\u2070", false}, {L"CONSOLE", false},
      {L"comic.png", false}, {L" CON", false},
      {L"xNUL", false},      {L"NUL_", false},
      {L"LPT", false},       {L"", false},
      {L"...", false},
  };
  // COM and LPT take 0 to 9 or superscript one to three, but no other superscript. An extension,
  // trailing dots or trailing spaces still name the device; a leading space or an extra character
  // before or after the name does not.
  for (const auto& c : cases) EXPECT_EQ(c.device, IsDosDeviceName(c.name)) << c.name;
}

TEST(PathBuffers, LimitsAndCuts) {
  wchar_t out[kPathUnits];
  // A copy needs room for its terminator, so kPathUnits units are refused while kPathUnits - 1
  // fill the buffer. That leaves no room for SafeAppendPath below.
  EXPECT_FALSE(SafeCopyPath(out, std::wstring(kPathUnits, L'a').c_str()));
  EXPECT_TRUE(SafeCopyPath(out, std::wstring(kPathUnits - 1, L'a').c_str()));
  EXPECT_FALSE(SafeAppendPath(out, L"b"));
  // A prefix count of 0, or of kPathUnits, is refused.
  EXPECT_FALSE(CopyPathPrefix(out, L"abc", 0));
  EXPECT_FALSE(CopyPathPrefix(out, L"abc", kPathUnits));
  ASSERT_TRUE(CopyPathPrefix(out, L"abcdef", 3));
  EXPECT_STREQ(out, L"abc");

  wchar_t small[5];
  EXPECT_TRUE(SafeFormatPath(small, 5, false, L"%s", L"abcd"));
  // With the cut flag false, an overlong result fails but leaves its first four units and a
  // terminator in place. With the flag true, the same cut counts as success.
  EXPECT_FALSE(SafeFormatPath(small, 5, false, L"%s", L"abcdef"));
  EXPECT_STREQ(small, L"abcd");
  EXPECT_TRUE(SafeFormatPath(small, 5, true, L"%s", L"abcdef"));
  EXPECT_FALSE(SafeFormatPath(nullptr, 5, true, L"x"));
  EXPECT_FALSE(SafeFormatPath(small, 0, true, L"x"));
}

TEST(CreateFolders, RecursiveParentsAndRefusals) {
  ScratchDir scratch;
  std::wstring file = scratch.Join(L"a\\b\\c\\file.txt");
  // Only the folders before the last piece are made; the file itself is not created.
  ASSERT_TRUE(CreateParentDirectories(file.c_str()));
  EXPECT_TRUE(FileExists(scratch.Join(L"a\\b\\c")));
  EXPECT_FALSE(FileExists(file));

  // A trailing backslash names the folder itself.
  ASSERT_TRUE(CreateParentDirectories(scratch.Join(L"d\\e\\").c_str()));
  EXPECT_TRUE(FileExists(scratch.Join(L"d\\e")));

  // A piece holding any of these characters, which names cannot contain, makes the call fail.
  for (const wchar_t* bad : {L"x?\\f", L"x*\\f", L"x|\\f", L"x<\\f", L"x>\\f", L"x\"\\f"}) {
    EXPECT_FALSE(CreateParentDirectories(scratch.Join(bad).c_str())) << bad;
  }
  EXPECT_FALSE(CreateParentDirectories(L""));
  EXPECT_FALSE(CreateParentDirectories(nullptr));
}

TEST(CreateFolders, CreateDirectoriesStopsBeforeTheLastPiece) {
  ScratchDir scratch;
  // Forward slashes are accepted as separators.
  std::wstring path = scratch.path() + L"/x/y/z.txt";
  CreateDirectories(path);
  EXPECT_TRUE(FileExists(scratch.Join(L"x\\y")));
  EXPECT_FALSE(FileExists(scratch.Join(L"x\\y\\z.txt")));
}

TEST(QueryFileSize, FilesFoldersAndLargeFiles) {
  ScratchDir scratch;
  uint64_t size = 7;
  // A folder has no file size, and after each failure size still holds its earlier 7.
  EXPECT_FALSE(QueryFileSize(scratch.path(), size));
  EXPECT_FALSE(QueryFileSize(scratch.Join(L"missing"), size));
  EXPECT_EQ(size, 7u);

  // A sparse 5 GB file: the size must keep its high 32 bits.
  std::wstring big = scratch.Join(L"big.bin");
  HANDLE file = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = 5LL * 1024 * 1024 * 1024;
  ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  ASSERT_TRUE(QueryFileSize(big, size));
  EXPECT_EQ(size, 5ULL * 1024 * 1024 * 1024);
}

TEST(PathExists, RelativePathsResolveBesideTheExecutable) {
  EXPECT_TRUE(PathExists(L""));
  // Skipping the leading backslash leaves the bare file name, which resolves beside the
  // executable. The empty path also counts as existing.
  std::wstring name = GetModuleFileNamePart() + 1;
  EXPECT_TRUE(PathExists(name.c_str()));
  EXPECT_FALSE(PathExists(L"no-such-file.xyz"));
  EXPECT_FALSE(PathExists(nullptr));
}
