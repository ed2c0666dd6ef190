/*
 * Tests CConfig, the XML settings store that is opened on a plain or enciphered file, answers
 * backslash-separated key paths with a caller's default, and saves values back through the
 * config_file helpers. Each test writes bytes into the fixture's scratch folder, opens a CConfig
 * on them, then checks both the values it answers and the bytes left on disk. Damaged,
 * undecipherable, oversized and blank files are fed in to show which ones give defaults, which
 * ones refuse writes, and which ones are left untouched. LogCapture counts the log lines a read
 * produces, so the tests can check that a bad file is reported only once.
 */
#include "common/config.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/config_file.h"
#include "common/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

namespace {

// The exact declaration line the store writes at the head of a file it saves, and all a file holds
// when it is created by a read that found nothing; the tests compare bytes against it.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// Each element exercises one reading rule: an empty IsLauncher, a Count with trailing letters, a
// Negative with a leading blank, sizes beyond 32 bits, an element with no children (Empty), a
// Mixed value whose first child is an element, and Server attributes whose names and values differ
// in case.
const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quillrun>\n"
    "  <GameParam><IsLauncher></IsLauncher><Count>7abc</Count><Negative> -12</Negative>\n"
    "    <MinNeedSize>5368709120</MinNeedSize></GameParam>\n"
    "  <Pebrix><VersionID>-9000000000</VersionID><Empty/></Pebrix>\n"
    "  <UISetting><Language>zh_CN</Language><Mixed><b/>after</Mixed></UISetting>\n"
    "  <Servers><Server name=\"Backup\">b</Server><Server NAME=\"main\">m1</Server>"
    "<Server name=\"MAIN\">m2</Server></Servers>\n"
    "</Quillrun>\n";

// A download record with no declaration; it is appended after damage the parser passes over, so a
// save would replace the whole record with the one key written.
const std::string kRecord =
    "<Quillrun><DLRecord><HasDownLoad>1</HasDownLoad><SelectPath>D:\\Games</SelectPath></DLRecord></"
    "Quillrun>\n";

// Joins times copies of part; zero or a negative count gives an empty string.
std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Builds levels nested elements, for example 2 gives "<d><d></d></d>"; the damaged-file test uses
// 5000.
std::string DeepElements(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<d>";
  for (int i = 0; i < levels; ++i) text += "</d>";
  return text;
}

// Fixture that gives every test its own scratch folder; a write or read that fails is recorded as
// a failure, but the test still goes on with the returned path or bytes.
class ConfigTest : public ::testing::Test {
 protected:
  // Writes the bytes as they are, with no cipher, so a case can place an already enciphered or a
  // deliberately broken file.
  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    std::wstring path = m_dir.Join(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  // Returns the raw bytes on disk, so an enciphered file is compared as its cipher stream.
  std::string Read(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(path, bytes));
    return bytes;
  }
  // A new fixture is built for each TEST_F, so no file carries over from one test to the next.
  ScratchDir m_dir;
};

TEST_F(ConfigTest, ReadsNumbersAndTextsWithTheirDefaults) {
  CConfig config;
  config.Open(Write(L"Quillrun.xml", kSettings), false);
  // Present but empty reads as 0, not as the default of 1; only a missing element gives the
  // default.
  EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\IsLauncher", 1), 0);  // present, empty
  EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\Missing", 1), 1);
  EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\Count", 1), 7);
  EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\Negative", 1), -12);
  EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Language", L"en"), L"zh_CN");
  EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Mixed", L"dflt"), L"");  // element first
  EXPECT_EQ(config.GetString(L"Quillrun\\Pebrix\\Empty", L"dflt"), L"");
  EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Nope", L"dflt"), L"dflt");
  EXPECT_EQ(config.GetMinNeedSize(), 5368709120ull);
  EXPECT_EQ(config.GetVersionID(), -9000000000ll);

  // A root with neither GameParam nor Pebrix gives 0 from both 64-bit getters.
  CConfig empty;
  empty.Open(Write(L"Other.xml", "<Quillrun/>"), false);
  EXPECT_EQ(empty.GetMinNeedSize(), 0u);
  EXPECT_EQ(empty.GetVersionID(), 0);
}

// The needed space in bytes stops at the largest value instead of wrapping
// to a small one.
TEST_F(ConfigTest, MinNeedBytesDoNotWrap) {
  struct Case {
    const char* kib;
    uint64_t bytes;
  } cases[] = {
      {"5368709120", 5368709120ull * 1024},
      {"18014398509481983", 18014398509481983ull * 1024},  // the last that fits
      {"18014398509481984", UINT64_MAX},                   // 2^54 KiB is 2^64 bytes
      {"18446744073709551615", UINT64_MAX},
      {"", 0},
  };
  // Every case rewrites Need.xml and opens a fresh CConfig, so no value read earlier can answer
  // for a later case.
  for (const Case& c : cases) {
    CConfig config;
    config.Open(Write(L"Need.xml", std::string("<Quillrun><GameParam><MinNeedSize>") + c.kib +
                                       "</MinNeedSize></GameParam></Quillrun>"),
                false);
    EXPECT_EQ(config.GetMinNeedBytes(), c.bytes) << c.kib;
  }
}

// Separators are skipped when they are empty, leading or trailing, and element names match
// regardless of case; a [name=value] filter matches the attribute name and its value regardless of
// case.
TEST_F(ConfigTest, KeyPathsIgnoreCaseAndEmptySegmentsAndTestAttributes) {
  CConfig config;
  config.Open(Write(L"Quillrun.xml", kSettings), false);
  for (const wchar_t* key : {L"Quillrun\\UISetting\\Language", L"\\Quillrun\\UISetting\\Language\\",
                             L"Quillrun\\\\UISetting\\Language", L"quillrun\\uisetting\\language"}) {
    EXPECT_EQ(config.GetString(key, L"dflt"), L"zh_CN") << key;
  }
  // "Main" matches NAME="main" before name="MAIN", so the first match in document order wins (m1,
  // not m2); with no filter, the first Server, "b", is taken.
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server[name=Main]", L"dflt"), L"m1");
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server[NAME=backup]", L"dflt"), L"b");
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server", L"dflt"), L"b");
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server[name=none]", L"dflt"), L"dflt");
  // A filter with no "=" and a "=" placed before the bracket both give the default rather than any
  // Server.
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server[name]", L"dflt"), L"dflt");
  EXPECT_EQ(config.GetString(L"Quillrun\\Servers\\Server=x[name]", L"dflt"), L"dflt");
  // A key made only of separators names no element and gives the default.
  EXPECT_EQ(config.GetString(L"\\\\", L"dflt"), L"dflt");
}

TEST_F(ConfigTest, WritesTheDownloadRecordIntoANewPlainFile) {
  const std::wstring path = m_dir.Join(L"Local.xml");
  CConfig config;
  config.Open(path, false);
  // The wide characters are saved as UTF-8 (E6 B8 B8 E6 88 8F), indented four spaces per level,
  // with the declaration first.
  ASSERT_TRUE(config.SetSelectPath(L"D:\\\x6E38\x620F"));
  EXPECT_EQ(Read(path), std::string(kDeclaration) +
                            "<Quillrun>\n"
                            "    <DLRecord>\n"
                            "        <SelectPath>D:\\\xE6\xB8\xB8\xE6\x88\x8F</SelectPath>\n"
                            "    </DLRecord>\n"
                            "</Quillrun>\n");
  // A new key is appended after the existing ones, and an empty value is saved as a self-closing
  // element.
  ASSERT_TRUE(config.SetHasDownLoad());
  ASSERT_TRUE(config.SetValue(L"Quillrun\\DLRecord\\SelectPath", L""));
  EXPECT_EQ(Read(path), std::string(kDeclaration) +
                            "<Quillrun>\n"
                            "    <DLRecord>\n"
                            "        <SelectPath />\n"
                            "        <HasDownLoad>1</HasDownLoad>\n"
                            "    </DLRecord>\n"
                            "</Quillrun>\n");

  // A second store reads the file anew, so the value must have reached the disk, not just the
  // writer's memory.
  CConfig reader;
  reader.Open(path, false);
  EXPECT_EQ(reader.GetInt(L"Quillrun\\DLRecord\\HasDownLoad", 0), 1);
}

TEST_F(ConfigTest, ReadingAMissingFileCreatesItWithTheDeclarationOnly) {
  // In enciphered mode the declaration-only file is written through the cipher, so it is read back
  // with ReadConfigFileText.
  for (bool enciphered : {false, true}) {
    const std::wstring path = m_dir.Join(enciphered ? L"LocalEncry.xml" : L"Plain.xml");
    CConfig config;
    config.Open(path, enciphered);
    EXPECT_EQ(config.GetInt(L"Quillrun\\LoginParam\\NeedLogin", 5), 5);
    std::string text;
    ASSERT_TRUE(ReadConfigFileText(path, enciphered, text));
    EXPECT_EQ(text, kDeclaration);

    // The next run finds the file holding the declaration alone and can still
    // write into it.
    CConfig nextRun;
    nextRun.Open(path, enciphered);
    EXPECT_EQ(nextRun.GetInt(L"Quillrun\\LoginParam\\NeedLogin", 5), 5);
    EXPECT_TRUE(nextRun.SetValue(L"Quillrun\\LoginParam\\NeedLogin", L"1"));
    EXPECT_EQ(nextRun.GetInt(L"Quillrun\\LoginParam\\NeedLogin", 5), 1);
  }
}

TEST_F(ConfigTest, EncipheredStoreRoundTripsThroughTheCipher) {
  const std::wstring path = m_dir.Join(L"LocalEncry.xml");
  // The settings are placed through the cipher first; the SetValue below must keep the keys it did
  // not touch, as the reader checks.
  ASSERT_TRUE(WriteConfigFileText(path, kSettings, true));
  CConfig config;
  config.Open(path, true);
  EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Language", L"en"), L"zh_CN");
  ASSERT_TRUE(config.SetValue(L"Quillrun\\LoginParam\\NeedLogin", L"1"));
  CConfig reader;
  reader.Open(path, true);
  EXPECT_EQ(reader.GetInt(L"Quillrun\\LoginParam\\NeedLogin", 0), 1);
  EXPECT_EQ(reader.GetString(L"Quillrun\\UISetting\\Language", L"en"), L"zh_CN");
}

TEST_F(ConfigTest, UnreadableFilesGiveDefaultsAndAreNeverOverwritten) {
  const struct {
    const wchar_t* name;
    std::string bytes;
    bool enciphered;
  } cases[] = {
      {L"plain_as_enciphered.xml", kSettings, true},
      {L"garbage.xml", std::string("\x13\x57\x9b\xdf\x02\x46\x8a\xce\x11\x22\x33\x44\x55\x66\x77\x88", 16),
       true},
      {L"cut.xml", "<?xml version=\"1.0\"?>\n<Quillrun><GameParam><Count>3</Count>", false},
      {L"text.xml", "no markup at all", false},
      {L"zeros.xml", std::string(16, '\0'), false},
      // Parsed, this would overflow the stack; saved, it would grow to megabytes.
      {L"deep.xml", kDeclaration + std::string("<Quillrun>") + DeepElements(5000) + "</Quillrun>", false},
      // Read as single bytes (the last encoding named counts), each "<d>" opens an element.
      {L"two_encodings.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"latin1\"?>\n<Quillrun>" +
           Repeated("\xE0<d>", 5000),
       false},
      // TinyXML stops at these without an error: saved, the record would be
      // replaced by the one key written.
      {L"declaration_unread.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone?>\n" + kRecord, false},
      {L"text_before_root.xml", kDeclaration + std::string("x") + kRecord, false},
      {L"text_after_root.xml", kRecord + std::string("x"), false},
      {L"cut_character.xml", kRecord + std::string("\xE6"), false},
  };
  // For every case, a read gives the default, a write is refused, and the bytes on disk stay
  // exactly as they were.
  for (const auto& c : cases) {
    const std::wstring path = Write(c.name, c.bytes);
    CConfig config;
    config.Open(path, c.enciphered);
    EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\Count", 42), 42) << c.name;
    EXPECT_FALSE(config.SetSelectPath(L"C:\\x")) << c.name;
    EXPECT_EQ(Read(path), c.bytes) << c.name;
  }
}

// Far larger than any settings file: damaged, not read and never
// rewritten (how the reader measures the bound is the reader's test).
TEST_F(ConfigTest, AFileOverTheSizeBoundCountsAsDamaged) {
  const struct {
    uint32_t textSize;
    bool readable;
  } cases[] = {
      {kMaxSettingsFileBytes, true},
      {kMaxSettingsFileBytes + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textSize);
    std::string text = "<Quillrun><GameParam><Count>3</Count></GameParam></Quillrun>";
    // Padding is spaces after the root, which parse cleanly, so only the size decides between the
    // two cases.
    text.resize(c.textSize, ' ');
    const std::wstring path = m_dir.Join(L"Large.xml");
    ASSERT_TRUE(WriteConfigFileText(path, text, false));
    const std::string before = Read(path);
    // The capture starts before Open, so a line logged by the first read is counted.
    testsupport::LogCapture log;
    CConfig config;
    config.Open(path, false);
    EXPECT_EQ(c.readable ? 3 : 42, config.GetInt(L"Quillrun\\GameParam\\Count", 42));
    EXPECT_EQ(c.readable, config.SetSelectPath(L"C:\\x"));
    EXPECT_EQ(c.readable ? 0u : 1u, log.Count(L"is larger than 1048576 bytes; using defaults"))
        << log.Joined();
    // Only the unreadable case is compared, because the readable one is expected to be rewritten
    // by SetSelectPath.
    if (!c.readable) {
      EXPECT_TRUE(before == Read(path)) << "the file was rewritten";
    }
  }
}

// White space at either end of a value is layout, not data: it is dropped
// on reading; inside a value it is kept exactly.
TEST_F(ConfigTest, ValuesComeBackWithoutWhiteSpaceAtEitherEnd) {
  const struct {
    const wchar_t* written;
    const wchar_t* read;
  } values[] = {
      {L"D:\\My  Games", L"D:\\My  Games"},
      {L"  leading", L"leading"},
      {L"trailing  ", L"trailing"},
      {L"a\tb", L"a\tb"},
      {L" \t both \t ", L"both"},
      {L" ", L""},
      {L"\t\t", L""},
      {L"line\r\nbreak", L"line\r\nbreak"},
      {L"\r\n  D:\\My  Games\r\n", L"D:\\My  Games"},
  };
  const std::wstring path = m_dir.Join(L"Local.xml");
  CConfig writer;
  writer.Open(path, false);
  // Each value goes to its own key, V0 through V8, in the same file; every SetValue saves the
  // whole file.
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    ASSERT_TRUE(writer.SetValue(L"Quillrun\\Values\\V" + std::to_wstring(i), values[i].written));
  }
  CConfig reader;
  reader.Open(path, false);
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    EXPECT_EQ(reader.GetString(L"Quillrun\\Values\\V" + std::to_wstring(i), L"dflt"), values[i].read) << i;
    // The store that wrote it reads its own document the same way.
    EXPECT_EQ(writer.GetString(L"Quillrun\\Values\\V" + std::to_wstring(i), L"dflt"), values[i].read) << i;
  }
}

// "Quillrun.xml" is laid out by hand: a value may stand on an indented line
// of its own, between tabs, or hold two blanks in a row.
TEST_F(ConfigTest, HandWrittenValuesAreTrimmedAtEitherEndOnly) {
  const struct {
    const char* element;  // the element GameParam\ExeName as written
    const wchar_t* text;
    int32_t number;
  } cases[] = {
      {"<ExeName>\n            launcher.exe\n        </ExeName>", L"launcher.exe", 0},
      {"<ExeName>\r\n\t\tlauncher.exe\r\n\t</ExeName>", L"launcher.exe", 0},
      {"<ExeName>\tlauncher.exe\t</ExeName>", L"launcher.exe", 0},
      {"<ExeName>  two  spaces\tand a tab </ExeName>", L"two  spaces\tand a tab", 0},
      {"<ExeName>\n    My  Game\tLauncher.exe\n</ExeName>", L"My  Game\tLauncher.exe", 0},
      {"<ExeName><![CDATA[  launcher.exe  ]]></ExeName>", L"launcher.exe", 0},
      {"<ExeName>\n    12\n</ExeName>", L"12", 12},
      {"<ExeName>\n    -7\n</ExeName>", L"-7", -7},
      {"<ExeName>\n    \n</ExeName>", L"", 0},
  };
  // GetInt parses the same trimmed text: "12" gives 12, while "launcher.exe" gives 0, not the
  // default of 99, because the element is present.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    CConfig config;
    config.Open(Write(L"Quillrun.xml", std::string(kDeclaration) + "<Quillrun>\n    <GameParam>\n        " +
                                           c.element + "\n    </GameParam>\n</Quillrun>\n"),
                false);
    EXPECT_EQ(config.GetString(L"Quillrun\\GameParam\\ExeName", L"dflt"), c.text);
    EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\ExeName", 99), c.number);
  }
}

// A blank file holds no data: reading it gives the defaults and leaves it as
// it is ("Quillrun.xml" and "LocalEncry.xml" are only read); the first write
// replaces it, as it would create a missing file.
TEST_F(ConfigTest, ABlankFileIsLeftAloneUntilAWrite) {
  // The last blank is a UTF-8 byte-order mark followed by a line break; each blank is written both
  // plain and through the cipher.
  const char* const blanks[] = {"", "   ", " \r\n\t\n", "\xEF\xBB\xBF\r\n"};
  for (bool enciphered : {false, true}) {
    for (const char* blank : blanks) {
      SCOPED_TRACE(testing::PrintToString(std::string(blank)) + (enciphered ? " enciphered" : " plain"));
      const std::wstring path = m_dir.Join(L"Blank.xml");
      ASSERT_TRUE(WriteConfigFileText(path, blank, enciphered));
      const std::string before = Read(path);
      CConfig config;
      config.Open(path, enciphered);
      EXPECT_EQ(config.GetInt(L"Quillrun\\DLRecord\\HasDownLoad", 7), 7);
      EXPECT_EQ(config.GetString(L"Quillrun\\DLRecord\\SelectPath", L"dflt"), L"dflt");
      // Byte equality shows that reading a blank file neither adds a declaration nor replaces it.
      EXPECT_TRUE(Read(path) == before) << "a read rewrote the blank file";
      EXPECT_TRUE(config.SetSelectPath(L"C:\\x"));
      CConfig reader;
      reader.Open(path, enciphered);
      EXPECT_EQ(reader.GetString(L"Quillrun\\DLRecord\\SelectPath", L"dflt"), L"C:\\x");
    }
  }
}

// A file that does not decipher stays so for the whole run: it is read and
// logged once, however many keys are looked up, like a damaged document.
TEST_F(ConfigTest, AnUndecipherableFileIsReadAndLoggedOnce) {
  const struct {
    const wchar_t* name;
    std::string bytes;
  } cases[] = {
      {L"plain_as_enciphered.xml", kSettings},
      {L"garbage.xml", std::string("\x13\x57\x9b\xdf\x02\x46\x8a\xce\x11\x22\x33\x44\x55\x66\x77\x88", 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    const std::wstring path = Write(c.name, c.bytes);
    testsupport::LogCapture log;
    CConfig config;
    config.Open(path, true);
    // Ten lookups of two kinds, but the single log line checked below shows the file was read only
    // once.
    for (int lookup = 0; lookup < 5; ++lookup) {
      EXPECT_EQ(config.GetInt(L"Quillrun\\GameParam\\Count", 42), 42);
      EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Language", L"en"), L"en");
    }
    // Mended on disk during the run, it is still not read again.
    ASSERT_TRUE(WriteConfigFileText(path, kSettings, true));
    // The result of the first read is kept, so a file mended afterwards still gives the default
    // and still refuses a write.
    EXPECT_EQ(config.GetString(L"Quillrun\\UISetting\\Language", L"en"), L"en");
    EXPECT_FALSE(config.SetSelectPath(L"C:\\x"));
    EXPECT_EQ(log.Count(L"cannot be deciphered"), 1u) << log.Joined();
    // A single [CConfig] line means the refused SetSelectPath added no log line of its own.
    EXPECT_EQ(log.Count(L"[CConfig]"), 1u) << log.Joined();
  }
}

TEST_F(ConfigTest, ASaveThatCannotReplaceTheFileFails) {
  const std::wstring path = Write(L"Local.xml", "<Quillrun/>\n");
  CConfig config;
  config.Open(path, false);
  EXPECT_EQ(config.GetInt(L"Quillrun\\DLRecord\\HasDownLoad", 0), 0);
  // This handle allows reading and writing by others but not deletion, so replacing the file by
  // name fails while it is open.
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(config.SetHasDownLoad());
  CloseHandle(reader);
  EXPECT_EQ(Read(path), "<Quillrun/>\n");
}

// A relative name is placed beside the module; a second Open on the same store replaces both the
// path and the cipher mode.
TEST_F(ConfigTest, RelativeNamesLieBesideTheModule) {
  CConfig config;
  config.Open(L"Local.xml", false);
  EXPECT_EQ(config.path(), ExeDir() + L"\\Local.xml");
  config.Open(L"C:\\x\\Local.xml", true);
  EXPECT_EQ(config.path(), L"C:\\x\\Local.xml");
  EXPECT_TRUE(config.enciphered());
}

}  // namespace
