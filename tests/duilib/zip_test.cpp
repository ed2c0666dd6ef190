// The skin archive: stored and deflated entries, both separators, case,
// damaged archives, and the skin source switching between archive and folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/logger.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIFile.h"
#include "lib_src/duilib/UIResource.h"
#include "lib_src/duilib/UIZip.h"
#include "tests/duilib/test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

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

// The 32-bit build's sizes: an offset near 2^32 plus a header's length
// wraps to a small number that looks in bounds.
TEST(ZipArchiveTest, BoundsChecksDoNotWrapNearTheTopOfA32BitSize) {
  const struct {
    uint32_t size, at, count;
    bool runsPast;
  } cases[] = {
      {100, 0, 46, false},
      {100, 54, 46, false},  // ends exactly at the end
      {100, 55, 46, true},
      {100, 100, 0, false},
      {100, 101, 0, true},
      {100, 0xFFFFFFF0u, 46, true},  // at + 46 wraps to 30
      {100, 0xFFFFFFFFu, 1, true},   // at + 1 wraps to 0
      {100, 60, 0xFFFFFFF0u, true},  // at + count wraps to 44
      {0xFFFFFFFFu, 0xFFFFFFF0u, 15, false},
      {0xFFFFFFFFu, 0xFFFFFFF0u, 16, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.runsPast, DuiLib::RunsPast(c.size, c.at, c.count)) << c.size << " " << c.at << " " << c.count;
  }
}

void PutLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(ZipArchiveTest, OffsetsNearTheTopOfA32BitSizeAreRefused) {
  const std::string archive = DiskBytes(L"res.zip");
  const size_t end = archive.rfind("PK\x05\x06");
  const size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(std::string::npos, end);
  ASSERT_NE(std::string::npos, central);
  for (uint32_t offset : {0xFFFFFFF0u, 0xFFFFFFFFu}) {
    std::string bytes = archive;
    PutLittleEndian32(bytes, end + 16, offset);  // where the central directory starts
    ZipArchive zip;
    EXPECT_FALSE(zip.Open(bytes)) << offset;
  }
  std::string bytes = archive;
  PutLittleEndian32(bytes, central + 42, 0xFFFFFFF0u);  // the first entry's local header
  ZipArchive zip;
  ASSERT_TRUE(zip.Open(bytes));
  std::string content;
  EXPECT_FALSE(zip.Read(L"test_window.xml", content));
  EXPECT_TRUE(zip.Read(L"list_row.xml", content));
}

// Larger than any skin archive: refused before anything of its size is
// allocated, and the skin source has no files.
TEST(ZipArchiveTest, AnArchiveOverItsBoundIsNotRead) {
  const std::wstring path = TestDir() + L"oversized.zip";
  {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    size.QuadPart = LONGLONG{ZipArchive::kMaxArchiveBytes} + 1;
    const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized);
  }
  ZipArchive zip;
  std::vector<std::wstring> lines;
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(zip.OpenFile(path));
    lines = log.lines();
  }
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::wstring::npos, lines[0].find(L"oversized.zip is larger than 67108864 bytes")) << lines[0];
  CResourceSource::SetResourcePath(TestDir());
  EXPECT_FALSE(CResourceSource::SetResourceZip(L"oversized.zip"));
  std::string bytes;
  EXPECT_FALSE(CResourceSource::ReadFile(L"list_row.xml", bytes));
  uikit_test::UseSkinFolder();
  DeleteFileW(path.c_str());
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
}

// A skin names files of its source only: a path of the disk, a share or a
// device is never read, however the source is kept.
TEST(SkinSourceTest, APathOfTheDiskIsNoFileOfTheSource) {
  const std::wstring full = TestDir() + L"skin\\img\\red.png";
  ASSERT_FALSE(DiskBytes(L"skin\\img\\red.png").empty());
  std::wstring forward = full;
  for (wchar_t& c : forward) c = c == L'\\' ? L'/' : c;
  const std::wstring names[] = {
      full,                         // a drive's path
      forward,                      // the same with "/"
      full.substr(2),               // from the root of the current drive
      L"\\\\?\\" + full,            // a device path
      L"\\\\.\\" + full,            // likewise
      L"\\\\127.0.0.1\\c$\\x.png",  // a share
      L"img\\red.png:stream",       // a stream of a file
  };
  for (bool archive : {true, false}) {
    if (archive) {
      CResourceSource::SetResourcePath(TestDir());
      ASSERT_TRUE(CResourceSource::SetResourceZip(L"res.zip"));
    } else {
      uikit_test::UseSkinFolder();
    }
    for (const std::wstring& name : names) {
      SCOPED_TRACE(Utf8FromWide(name) + (archive ? " (archive)" : " (folder)"));
      testsupport::LogCapture log;
      std::string bytes = "untouched";
      EXPECT_FALSE(CResourceSource::ReadFile(name, bytes));
      EXPECT_EQ("untouched", bytes);
      EXPECT_EQ(1u, log.Count(name + L" is no file of the skin source"));
    }
  }
  uikit_test::UseSkinFolder();
}

// Skin, image and language files are small: one past the bound is not read,
// in the archive (before it is inflated) or in the folder.
TEST(SkinSourceTest, AFileOverTheBoundIsNotRead) {
  static_assert(DuiLib::kMaxSkinFileBytes == 1024 * 1024, "the size bounds.zip was made for");
  ZipArchive zip;
  ASSERT_TRUE(zip.OpenFile(TestDir() + L"bounds.zip"));
  const struct {
    const wchar_t* name;
    bool read;
  } entries[] = {
      {L"at_the_bound.xml", true},
      {L"one_byte_past.xml", false},
      {L"language\\en_US.xml", false},  // 63 MiB of elements
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(Utf8FromWide(entry.name));
    testsupport::LogCapture log;
    std::string bytes = "untouched";
    EXPECT_EQ(entry.read, zip.Read(entry.name, bytes));
    EXPECT_EQ(entry.read ? DuiLib::kMaxSkinFileBytes : 9u, bytes.size());
    EXPECT_EQ(entry.read ? 0u : 1u, log.Count(std::wstring(entry.name) + L" is larger than 1048576 bytes"));
  }

  testsupport::ScratchDir folder;
  CResourceSource::SetResourcePath(folder.path());
  ASSERT_TRUE(CResourceSource::SetResourceZip(L""));
  for (const DWORD size : {DuiLib::kMaxSkinFileBytes, DuiLib::kMaxSkinFileBytes + 1}) {
    SCOPED_TRACE(std::to_string(size) + " bytes in the folder");
    const bool read = size <= DuiLib::kMaxSkinFileBytes;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.Join(L"skin.xml"), std::string(size, ' ')));
    testsupport::LogCapture log;
    std::string bytes = "untouched";
    EXPECT_EQ(read, CResourceSource::ReadFile(L"skin.xml", bytes));
    EXPECT_EQ(read ? size : 9u, bytes.size());
    EXPECT_EQ(read ? 0u : 1u, log.Count(L"skin.xml is larger than 1048576 bytes"));
  }
  uikit_test::UseSkinFolder();
}

}  // namespace
