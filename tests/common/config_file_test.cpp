#include "common/config_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/tea_cipher.h"
#include "tests/support/planted_link.h"
#include "tests/support/test_files.h"

namespace {

const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Quillrun>\n    "
    "<A>\xE4\xB8\xAD</A>\n</Quillrun>\n";

TEST(ConfigFileTest, PlainTextRoundTripsByteForByte) {
  ScratchDir dir;
  std::wstring path = dir.Join(L"Local.xml");
  ASSERT_TRUE(WriteConfigFileText(path, kXml, false));
  std::string raw;
  ASSERT_TRUE(ReadBytes(path, raw));
  EXPECT_EQ(raw, kXml);  // no byte-order mark, no line-break changes
  std::string text;
  ASSERT_TRUE(ReadConfigFileText(path, false, text));
  EXPECT_EQ(text, kXml);
}

TEST(ConfigFileTest, EncipheredFileHoldsTheCipherStreamOnly) {
  ScratchDir dir;
  std::wstring path = dir.Join(L"Quillrun.xml");
  ASSERT_TRUE(WriteConfigFileText(path, kXml, true));
  std::string raw;
  ASSERT_TRUE(ReadBytes(path, raw));
  EXPECT_EQ(int32_t(raw.size()), TeaEncryptedSize(int32_t(kXml.size())));
  EXPECT_EQ(raw.find("Quillrun"), std::string::npos);

  std::string plain(raw.size(), '\0');
  int32_t size = int32_t(plain.size());
  ASSERT_TRUE(TeaDecrypt(reinterpret_cast<const uint8_t*>(raw.data()), int32_t(raw.size()),
                         GetFileCipherKey(), reinterpret_cast<uint8_t*>(&plain[0]), &size));
  EXPECT_EQ(plain.substr(0, size_t(size)), kXml);

  std::string text;
  ASSERT_TRUE(ReadConfigFileText(path, true, text));
  EXPECT_EQ(text, kXml);
}

TEST(ConfigFileTest, ReadsEmptyMissingAndUndecipherableFiles) {
  ScratchDir dir;
  std::string text = "unchanged";
  ASSERT_TRUE(WriteBytes(dir.Join(L"empty.xml"), ""));
  EXPECT_TRUE(ReadConfigFileText(dir.Join(L"empty.xml"), true, text));
  EXPECT_EQ(text, "");
  text = "x";
  EXPECT_TRUE(ReadConfigFileText(dir.Join(L"empty.xml"), false, text));
  EXPECT_EQ(text, "");

  EXPECT_FALSE(ReadConfigFileText(dir.Join(L"missing.xml"), false, text));

  ASSERT_TRUE(WriteBytes(dir.Join(L"plain.xml"), kXml));
  EXPECT_FALSE(ReadConfigFileText(dir.Join(L"plain.xml"), true, text));
}

// The bound is on the bytes on disk and is checked before anything of the
// file's size is allocated: an enciphered file whose text would fit is still
// refused when its cipher stream does not. A file read whole that fails to
// decipher is told apart from one that cannot be read.
TEST(ConfigFileTest, ReadWithinABoundTakesFilesUpToItsBytesOnDisk) {
  ScratchDir dir;
  const std::wstring plain = dir.Join(L"plain.xml");
  const std::wstring enciphered = dir.Join(L"enciphered.xml");
  const std::wstring huge = dir.Join(L"huge.xml");
  ASSERT_TRUE(WriteConfigFileText(plain, kXml, false));
  ASSERT_TRUE(WriteConfigFileText(enciphered, kXml, true));
  ASSERT_TRUE(WriteSparseFile(huge, (4ull << 30) + 1));
  const uint64_t plainBytes = kXml.size();
  const uint64_t cipherBytes = uint64_t(TeaEncryptedSize(int32_t(kXml.size())));
  ASSERT_LT(plainBytes, cipherBytes - 1);
  const struct {
    const char* what;
    std::wstring path;
    bool enciphered;
    uint64_t maxBytes;
    ConfigFileRead read;
  } cases[] = {
      {"plain, at the bound", plain, false, plainBytes, ConfigFileRead::kRead},
      {"plain, a byte past it", plain, false, plainBytes - 1, ConfigFileRead::kTooLarge},
      {"enciphered, at the bound", enciphered, true, cipherBytes, ConfigFileRead::kRead},
      {"enciphered, its text within but not its bytes", enciphered, true, cipherBytes - 1,
       ConfigFileRead::kTooLarge},
      {"past 4 GiB, no bound of the caller's", huge, false, UINT64_MAX, ConfigFileRead::kTooLarge},
      {"plain text read as enciphered", plain, true, plainBytes, ConfigFileRead::kUndecipherable},
      {"missing", dir.Join(L"missing.xml"), false, plainBytes, ConfigFileRead::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "untouched";
    EXPECT_EQ(c.read, ReadConfigFileTextWithin(c.path, c.enciphered, c.maxBytes, text));
    EXPECT_EQ(c.read == ConfigFileRead::kRead ? kXml : "untouched", text);
  }
}

TEST(ConfigFileTest, ReportsWriteFailuresAndKeepsTheOldFile) {
  ScratchDir dir;
  EXPECT_FALSE(WriteConfigFileText(dir.Join(L"no\\such\\folder\\a.xml"), kXml, false));

  std::wstring folder = dir.Join(L"folder.xml");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_FALSE(WriteConfigFileText(folder, kXml, true));

  // A reader that holds the file without delete sharing blocks the replace.
  std::wstring locked = dir.Join(L"locked.xml");
  ASSERT_TRUE(WriteBytes(locked, "old"));
  HANDLE reader = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteConfigFileText(locked, kXml, false));
  CloseHandle(reader);
  std::string raw;
  ASSERT_TRUE(ReadBytes(locked, raw));
  EXPECT_EQ(raw, "old");

  // No half-written sibling is left behind.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.Join(L"*.saving").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(ConfigFileTest, ReplacesALongerFileWhole) {
  ScratchDir dir;
  std::wstring path = dir.Join(L"Local.xml");
  ASSERT_TRUE(WriteBytes(path, std::string(5000, 'z')));
  ASSERT_TRUE(WriteConfigFileText(path, "short", false));
  std::string raw;
  ASSERT_TRUE(ReadBytes(path, raw));
  EXPECT_EQ(raw, "short");
}

// A "<file>.saving" someone else put there (a second name of a file
// elsewhere, or a link to it) is neither written through nor deleted as a
// leftover (deleting a link by name may delete what it leads to): the file
// elsewhere keeps its bytes and the save still holds the new text.
TEST(ConfigFileTest, APlantedSavingFileIsNotWrittenThrough) {
  using testsupport::Plant;
  const struct {
    const char* what;
    Plant plant;
    bool enciphered;
  } cases[] = {
      {"hard link, plain save", Plant::kHardLink, false},
      {"hard link, enciphered save", Plant::kHardLink, true},
      {"symbolic link, plain save", Plant::kFileLink, false},
      {"symbolic link, enciphered save", Plant::kFileLink, true},
  };
  testsupport::PlantSkips skips;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir outside;
    const std::wstring victim = outside.Join(L"victim.ini");
    ASSERT_TRUE(WriteBytes(victim, "victim bytes"));
    const std::wstring path = dir.Join(L"Local.xml");
    ASSERT_TRUE(WriteBytes(path, "old"));
    const testsupport::PlantedLink planted(c.plant, path + L".saving", victim);
    if (!skips.Made(planted, c.what)) continue;

    EXPECT_TRUE(WriteConfigFileText(path, kXml, c.enciphered));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(victim, bytes));
    EXPECT_EQ(bytes, "victim bytes");
    std::string text;
    EXPECT_TRUE(ReadConfigFileText(path, c.enciphered, text));
    EXPECT_EQ(text, kXml);
    EXPECT_NE(GetFileAttributesW(planted.name().c_str()), INVALID_FILE_ATTRIBUTES)
        << "the planted name was deleted";
  }
  if (skips.any()) GTEST_SKIP() << skips.rows();
}

}  // namespace
