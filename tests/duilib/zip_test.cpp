// The skin archive: stored and deflated entries, both separators, case,
// damaged archives, and the skin source switching between archive and folder.
#include <gtest/gtest.h>

#include <cstdio>

#include "lib_src/duilib/UIResource.h"
#include "lib_src/duilib/UIZip.h"
#include "tests/duilib/test_support.h"

using DuiLib::CResourceSource;
using DuiLib::ZipArchive;
using uikit_test::TestDir;

namespace {

std::string DiskBytes(const std::wstring& relative) {
  std::string bytes;
  FILE* file = _wfopen((TestDir() + relative).c_str(), L"rb");
  if (!file) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

TEST(ZipArchiveTest, ReadsStoredAndDeflatedEntriesUnderEitherSeparator) {
  ZipArchive zip;
  ASSERT_TRUE(zip.OpenFile(TestDir() + L"res.zip"));
  struct Case {
    const wchar_t* lookup;
    const wchar_t* onDisk;
  } cases[] = {
      {L"test_window.xml", L"skin\\test_window.xml"},         // deflated
      {L"list_row.xml", L"skin\\list_row.xml"},               // stored
      {L"img\\red.png", L"skin\\img\\red.png"},               // stored as "img/red.png"
      {L"IMG/Red.PNG", L"skin\\img\\red.png"},                // case does not matter
      {L"language/en_US.xml", L"skin\\language\\en_US.xml"},  // stored as "language\en_US.xml"
      {L"language\\en_US.xml", L"skin\\language\\en_US.xml"},
      {L"language\\de_DE.xml", L"skin\\language\\de_DE.xml"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_TRUE(zip.Read(c.lookup, bytes)) << c.lookup;
    EXPECT_EQ(DiskBytes(c.onDisk), bytes) << c.lookup;
  }
  std::string missing = "untouched";
  EXPECT_FALSE(zip.Read(L"language\\fr_FR.xml", missing));
  EXPECT_EQ("untouched", missing);
}

TEST(ZipArchiveTest, DamagedArchivesFailWithoutCrashing) {
  ZipArchive truncated;
  EXPECT_FALSE(truncated.OpenFile(TestDir() + L"truncated.zip"));
  std::string bytes;
  EXPECT_FALSE(truncated.Read(L"test_window.xml", bytes));

  ZipArchive badCrc;
  ASSERT_TRUE(badCrc.OpenFile(TestDir() + L"badcrc.zip"));
  EXPECT_FALSE(badCrc.Read(L"test_window.xml", bytes));
  EXPECT_TRUE(badCrc.Read(L"list_row.xml", bytes));  // the other entries stay readable

  ZipArchive huge;  // an entry claiming almost 4 GiB is refused, not allocated
  ASSERT_TRUE(huge.OpenFile(TestDir() + L"huge.zip"));
  EXPECT_FALSE(huge.Read(L"test_window.xml", bytes));

  ZipArchive garbage;
  EXPECT_FALSE(garbage.Open(std::string(100, 'x')));
  EXPECT_FALSE(garbage.Open(std::string()));
  ZipArchive absent;
  EXPECT_FALSE(absent.OpenFile(TestDir() + L"no_such.zip"));
}

TEST(SkinSourceTest, ReadsFromTheArchiveOrTheFolder) {
  CResourceSource::SetResourcePath(TestDir());
  ASSERT_TRUE(CResourceSource::SetResourceZip(L"res.zip"));
  std::string bytes;
  EXPECT_TRUE(CResourceSource::ReadFile(L"language\\de_DE.xml", bytes));
  EXPECT_FALSE(CResourceSource::ReadFile(L"skin\\list_row.xml", bytes));  // archive only

  // A missing archive makes reads fail rather than fall back to the folder.
  EXPECT_FALSE(CResourceSource::SetResourceZip(L"no_such.zip"));
  EXPECT_FALSE(CResourceSource::ReadFile(L"language\\de_DE.xml", bytes));

  uikit_test::UseSkinFolder();
  EXPECT_TRUE(CResourceSource::ReadFile(L"language/de_DE.xml", bytes));
  EXPECT_EQ(DiskBytes(L"skin\\language\\de_DE.xml"), bytes);
  // Absolute paths are read from the disk whatever the source.
  EXPECT_TRUE(CResourceSource::ReadFile(TestDir() + L"skin\\img\\red.png", bytes));
}

}  // namespace
