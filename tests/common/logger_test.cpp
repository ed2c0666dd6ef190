// Runs from a folder of its own, so the "LogConfig.ini" it writes beside
// itself is seen by no other test. No logger here writes to the file.
#include "common/logger.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/critical_section.h"
#include "common/format.h"
#include "common/log_config.h"
#include "tests/support/test_files.h"

namespace {

// CaptureLine appends under this lock. The test bodies read g_lines directly, after each logging
// call has returned.
critical_section g_linesLock;
std::vector<std::wstring> g_lines;

// Installed as the debug sink in SetUp, it keeps each line exactly as the logger hands it over,
// prefix and trailing line break included.
void CaptureLine(const wchar_t* line) {
  scoped_lock hold(g_linesLock);
  g_lines.push_back(line);
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the sink is set, so no line from an earlier test is counted.
    g_lines.clear();
    SetDebugSinkForTest(CaptureLine);
  }
  void TearDown() override {
    // Deleting the ini makes each test start without configuration, since the logger looks for it
    // beside the executable.
    SetDebugSinkForTest(nullptr);
    DeleteFileW(IniPath().c_str());
  }
  static std::wstring IniPath() { return ExeDir() + L"\\LogConfig.ini"; }
  static void WriteIni(const std::string& text) { ASSERT_TRUE(WriteBytes(IniPath(), text)); }
  // Builds the expected "[T<thread id>][name][letter]" prefix. Taking the id here matches only
  // because every logging call in these tests runs on the test thread.
  static std::wstring Prefix(const wchar_t* name, const wchar_t* letter) {
    return StringPrintfW(L"[T%d][%s][%s]", int(GetCurrentThreadId()), name, letter);
  }
};

TEST_F(LoggerTest, WithoutConfigNothingIsLoggedAndNoFolderMade) {
  Logger logger("MainLog");
  logger.LogE(L"error %d", 1);
  logger.LogTextT(L"text");
  logger.LogTA("narrow");
  EXPECT_EQ(logger.debug_mask(), 0u);
  EXPECT_EQ(logger.file_mask(), 0u);
  EXPECT_TRUE(g_lines.empty());
  // Having no configuration must also mean that no Logs folder is created beside the executable.
  EXPECT_EQ(GetFileAttributesW((ExeDir() + L"\\Logs").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LoggerTest, OwnSectionReplacesDefaultAsAWhole) {
  WriteIni(
      "[Default]\nOutputDebugString=ET\n"
      "[MainLog]\nOutputDebugString=V\n"
      "[Quiet]\nOutputDebugString=\n"
      "[Lower]\nOutputDebugString=et, v\n"
      "[All]\nOutputDebugString=E,T V;D-W C x\n");
  // A section named after the logger replaces [Default] entirely, so Quiet's empty value gives 0,
  // not E and T. Lowercase letters in Lower enable nothing. In All the separators and the unknown
  // x are skipped, and the six capitals give 0x3F. CfgMgr and the empty name have no section and
  // fall back to [Default].
  const struct {
    const char* name;
    uint32_t mask;
  } cases[] = {{"MainLog", kLogV}, {"CfgMgr", kLogE | kLogT}, {"Quiet", 0}, {"Lower", 0},
               {"All", 0x3F},      {"", kLogE | kLogT}};
  for (const auto& c : cases) {
    Logger logger(c.name);
    EXPECT_EQ(logger.debug_mask(), c.mask) << c.name;
    EXPECT_EQ(logger.file_mask(), 0u) << c.name;
  }
}

TEST_F(LoggerTest, LongNamesLogEmptyButReadTheirOwnSection) {
  const std::string longName(40, 'N');
  WriteIni("[Default]\nOutputDebugString=E\n[" + longName + "]\nOutputDebugString=T\n");
  Logger logger(longName.c_str());
  // The 40-character name is too long to keep, so lines carry an empty name. The section is still
  // looked up under the full name, which gives mask T, not Default's E.
  EXPECT_STREQ(logger.name(), "");
  EXPECT_EQ(logger.debug_mask(), uint32_t(kLogT));
  logger.LogT(L"x");
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], Prefix(L"", L"T") + L"x\n");
}

TEST_F(LoggerTest, WritesTheLineFormatPerLevel) {
  WriteIni("[Default]\nOutputDebugString=ETV\n");
  Logger logger("MainLog");
  logger.LogE(L"e %d %s", 7, L"wide");
  // Braces are not format markers and pass through. LogTextT below prints its text as is, so its %
  // signs stay, while LogTA formats narrow arguments printf-style.
  logger.LogT(L"braces {} {0} stay");
  logger.LogV(L"v");
  logger.LogTextT(L"100% sure %s");
  logger.LogTextE(L"text e");
  logger.LogTA("narrow %d {}", 5);
  ASSERT_EQ(g_lines.size(), 6u);
  EXPECT_EQ(g_lines[0], Prefix(L"MainLog", L"E") + L"e 7 wide\n");
  EXPECT_EQ(g_lines[1], Prefix(L"MainLog", L"T") + L"braces {} {0} stay\n");
  EXPECT_EQ(g_lines[2], Prefix(L"MainLog", L"V") + L"v\n");
  EXPECT_EQ(g_lines[3], Prefix(L"MainLog", L"T") + L"100% sure %s\n");
  EXPECT_EQ(g_lines[4], Prefix(L"MainLog", L"E") + L"text e\n");
  EXPECT_EQ(g_lines[5], Prefix(L"MainLog", L"T") + L"narrow 5 {}\n");
}

TEST_F(LoggerTest, TextOperationsAreGatedByTheirOwnLevel) {
  WriteIni("[OnlyE]\nOutputDebugString=E\n[OnlyT]\nOutputDebugString=T\n");
  Logger onlyE("OnlyE");
  Logger onlyT("OnlyT");
  onlyE.LogTextE(L"a");
  onlyE.LogTextT(L"b");
  onlyE.LogTA("c");
  onlyT.LogTextE(L"d");
  onlyT.LogV(L"e");
  // Only onlyE.LogTextE passes, because each call checks its own level letter against the logger's
  // mask, whatever the method family.
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], Prefix(L"OnlyE", L"E") + L"a\n");
}

TEST_F(LoggerTest, NarrowLinesTakeTheLowestLevelLetter) {
  WriteIni("[Default]\nOutputDebugString=ETVDWC\n");
  Logger logger("");
  const struct {
    uint32_t flags;
    const wchar_t* letter;
  } cases[] = {{0x20, L"C"}, {0x22, L"T"}, {0x10, L"W"}, {0x08, L"D"}, {0x05, L"E"}};
  // The letter comes from the lowest set bit: 0x22 holds 0x02 and 0x20 and prints T, and 0x05
  // holds 0x01 and prints E. The name passed to WriteNarrow replaces the logger's own, and the
  // three UTF-8 bytes arrive as one wide unit.
  for (const auto& c : cases) {
    g_lines.clear();
    logger.WriteNarrow("\xE4\xB8\xAD text", c.flags, "comm_center");
    ASSERT_EQ(g_lines.size(), 1u) << c.flags;
    EXPECT_EQ(g_lines[0], Prefix(L"comm_center", c.letter) + L"\x4E2D text\n");
  }
  g_lines.clear();
  // 0x40 lies outside the six level bits, so nothing is written.
  logger.WriteNarrow("none", 0x40, "m");
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(LoggerTest, CutsLongFormatsAndLongExpansions) {
  WriteIni("[Default]\nOutputDebugString=T\n");
  Logger logger("MainLog");
  std::wstring longFormat(3000, L'f');
  logger.LogT(longFormat.c_str());
  logger.LogT(L"%s", std::wstring(3000, L'x').c_str());
  logger.LogTA("%s", std::string(3000, 'y').c_str());
  ASSERT_EQ(g_lines.size(), 3u);
  // The template keeps 511 units and loses its line break.
  EXPECT_EQ(g_lines[0].size(), 511u);
  EXPECT_EQ(g_lines[0].back(), L'f');
  // An expansion is cut so that the whole line, prefix included, is 2047 units long. Its last unit
  // is text, not a line break.
  EXPECT_EQ(g_lines[1].size(), 2047u);
  EXPECT_EQ(g_lines[1].back(), L'x');
  EXPECT_EQ(g_lines[2].size(), 2047u);
}

// The configuration is read under a size bound: a larger file counts as
// absent, told to the debugger once however many loggers read it.
TEST_F(LoggerTest, ConfigLargerThanItsBoundCountsAsAbsent) {
  // The trailing ";" turns the x padding into a comment line. The file is the head, then c.bytes -
  // head.size() - 1 x's, then a line break: exactly c.bytes long.
  const std::string head = "[Default]\nOutputDebugString=ET\n;";
  struct Case {
    const char* what;
    size_t bytes;
    uint32_t mask;
  } cases[] = {
      {"at the bound", size_t(kMaxLogConfigBytes), kLogE | kLogT},
      {"one byte more", size_t(kMaxLogConfigBytes) + 1, 0},
      {"a megabyte", 1024 * 1024, 0},
  };
  for (const Case& c : cases) {
    // Clears the once-only warning so that each case counts its own.
    ResetLogConfigWarningForTest();
    WriteIni(head + std::string(c.bytes - head.size() - 1, 'x') + "\n");
    g_lines.clear();
    for (const char* name : {"MainLog", "CfgMgr"}) {
      Logger logger(name);
      EXPECT_EQ(logger.debug_mask(), c.mask) << c.what << " " << name;
    }
    std::vector<std::wstring> told;
    for (const std::wstring& line : g_lines) {
      if (line.find(L"LogConfig.ini is larger than 65536 bytes: read as absent") != std::wstring::npos) {
        told.push_back(line);
      }
    }
    // Two loggers read each file, yet an oversized file yields one warning line and a readable
    // file yields none.
    EXPECT_EQ(told.size(), c.mask == 0 ? 1u : 0u) << c.what;
  }
}

// Values as the system's profile reader gives them.
TEST_F(LoggerTest, ConfigValuesAreReadLikeAProfile) {
  WriteIni(
      "; comment\r\n"
      "  [ default ]  \r\n"
      "  outputdebugstring  =  \"ET\"  \r\n"
      "[Quoted]\r\nOutputDebugString='V'\r\n"
      "[Spaced]\r\nOutputDebugString = T\r\n"
      "[NoValue]\r\nOutputDebugString\r\n"
      "[Twice]\r\nOutputDebugString=V\r\nOutputDebugString=E\r\n"
      "[Cut]\r\nOutputDebugString=xxxxxxxxxxxxxxxV\r\n");
  // MainLog gets [Default] even though that header and key are differently cased and padded, and
  // the quotes around ET are removed. A key without "=" counts as absent, so NoValue falls back to
  // [Default]. Twice takes its first value. In Cut the V is the sixteenth character and falls
  // outside what is read, giving 0.
  const struct {
    const char* name;
    uint32_t mask;
  } cases[] = {{"MainLog", kLogE | kLogT}, {"Quoted", kLogV}, {"Spaced", kLogT},
               {"NoValue", kLogE | kLogT}, {"Twice", kLogV},  {"Cut", 0}};
  for (const auto& c : cases) {
    Logger logger(c.name);
    EXPECT_EQ(logger.debug_mask(), c.mask) << c.name;
  }
}

TEST_F(LoggerTest, ConfigInUtf16IsRead) {
  const std::wstring text = L"\xFEFF[Default]\r\nOutputDebugString=V\r\n";
  // The string's bytes go to the file as they are, two per unit, led by the byte order mark.
  WriteIni(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  Logger logger("MainLog");
  EXPECT_EQ(logger.debug_mask(), uint32_t(kLogV));
}

}  // namespace
