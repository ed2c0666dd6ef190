#include "common/config_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/tea_cipher.h"
#include "tests/support/folder_link.h"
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
  enum class Plant { kHardLink, kSymbolicLink };
  const struct {
    const char* what;
    Plant plant;
    bool enciphered;
  } cases[] = {
      {"hard link, plain save", Plant::kHardLink, false},
      {"hard link, enciphered save", Plant::kHardLink, true},
      {"symbolic link, plain save", Plant::kSymbolicLink, false},
      {"symbolic link, enciphered save", Plant::kSymbolicLink, true},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir outside;
    const std::wstring victim = outside.Join(L"victim.ini");
    ASSERT_TRUE(WriteBytes(victim, "victim bytes"));
    const std::wstring path = dir.Join(L"Local.xml");
    ASSERT_TRUE(WriteBytes(path, "old"));
    const std::wstring planted = path + L".saving";
    const bool made = c.plant == Plant::kHardLink ? CreateHardLinkW(planted.c_str(), victim.c_str(), nullptr)
                                                  : testsupport::MakeFileLink(planted, victim);
    if (!made) {
      skipped += std::string(" ") + c.what + ";";
      continue;
    }

    EXPECT_TRUE(WriteConfigFileText(path, kXml, c.enciphered));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(victim, bytes));
    EXPECT_EQ(bytes, "victim bytes");
    std::string text;
    EXPECT_TRUE(ReadConfigFileText(path, c.enciphered, text));
    EXPECT_EQ(text, kXml);
    EXPECT_NE(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted name was deleted";
    if (c.plant == Plant::kSymbolicLink) {
      EXPECT_TRUE(testsupport::RemoveFileLink(planted));
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "no link made here for:" << skipped;
}

}  // namespace
