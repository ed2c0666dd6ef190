// The main window's texts that need no window: sizes, speed, time left, the
// already-installed prompt, language texts used as formats, and the folder
// check's size findings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/text_convert.h"
#include "lib_src/duilib/UILanguage.h"
#include "ui/display_text.h"

namespace {

TEST(FormatSizeTest, PicksTheUnitByPowersOf1024) {
  const struct {
    double bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0KB"},
      {1, L"0KB"},
      {-5, L"0KB"},
      {std::numeric_limits<double>::quiet_NaN(), L"0KB"},
      {2, L"2.00 B"},
      {1023, L"1023.00 B"},
      {1024, L"1.00 KB"},
      {1536, L"1.50 KB"},
      {1048576, L"1.00 MB"},
      {1073741823, L"1024.00 MB"},
      {1073741824, L"1.00 GB"},
      {5.5 * 1073741824.0 * 1024, L"5632.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, FormatSize(c.bytes)) << c.bytes;
}

TEST(FormatSizeTest, AHugeCountIsCutNotOverrun) {
  const std::wstring text = FormatSize(1e300);
  EXPECT_LT(text.size(), 32u);
  EXPECT_FALSE(text.empty());
}

TEST(SpeedTextTest, KilobytesAndMegabytesPerSecond) {
  const struct {
    double speed;
    const wchar_t* text;
  } cases[] = {
      {0.5, L""},
      {1.0, L""},
      {-3, L""},
      {1.5, L"1.50 KB/s"},
      {1023.994, L"1023.99 KB/s"},
      {1024, L"1.00 MB/s"},
      {2560, L"2.50 MB/s"},
      {std::numeric_limits<double>::quiet_NaN(), L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, FormatSpeedText(c.speed)) << c.speed;
}

TEST(TimeLeftTextTest, HoursMinutesSecondsWithUnlimitedHours) {
  const struct {
    int32_t seconds;
    const wchar_t* text;
  } cases[] = {
      {-5, L""},
      {1, L"00:00:01"},
      {59, L"00:00:59"},
      {60, L"00:01:00"},
      {3661, L"01:01:01"},
      {360000, L"100:00:00"},
      {2147483647, L"596523:14:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, FormatTimeLeftText(c.seconds)) << c.seconds;
}

// The prompts come from the language table; these are the zh_CN texts.
class OverwritePromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CLanguageTable::Clear();
    ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(
        Utf8FromWide(L"<Language>"
                     L"<Text id='TXT_ALREADY_INSTALLED' value='检测到您的本地已存在Morvessa，是否退出安装'/>"
                     L"<Text id='TXT_OVERWRITE_INSTALLED_VERSION' "
                     L"value='检测到您的本地已存在Morvessa{installed}，是否退出安装Morvessa'/>"
                     L"<Text id='TXT_OVERWRITE_UPDATE' "
                     L"value='检测到您的本地已存在Morvessa{installed}，是否退出安装Morvessa{new}'/>"
                     L"</Language>")));
  }
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

TEST_F(OverwritePromptTest, ShortAndLongForms) {
  EXPECT_EQ(L"检测到您的本地已存在Morvessa，是否退出安装", FormatInstalledPrompt(L""));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa(1.2)，是否退出安装Morvessa", FormatInstalledPrompt(L"1.2"));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa(1.0)，是否退出安装Morvessa(2.0)",
            FormatUpdatePrompt(L"1.0", L"2.0"));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa，是否退出安装Morvessa", FormatUpdatePrompt(L"", L""));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa，是否退出安装Morvessa(3)", FormatUpdatePrompt(L"", L"3"));
}

TEST_F(OverwritePromptTest, AVersionTooLongForTheBufferIsCut) {
  const std::wstring version(1000, L'9');
  const std::wstring text = FormatUpdatePrompt(version, version);
  EXPECT_EQ(259u, text.size());
  EXPECT_EQ(0u, text.find(L"检测到您的本地已存在Morvessa(999"));
  EXPECT_EQ(259u, FormatInstalledPrompt(version).size());
}

// A version is put in as it is, also when it holds a placeholder or "%".
TEST_F(OverwritePromptTest, VersionsAreNeverReadAsPlaceholdersOrConversions) {
  EXPECT_EQ(L"检测到您的本地已存在Morvessa({new}%s)，是否退出安装Morvessa(2)",
            FormatUpdatePrompt(L"{new}%s", L"2"));
  DuiLib::CLanguageTable::Clear();
  ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(
      "<L><Text id='TXT_OVERWRITE_UPDATE' value='100% {new}{new} {x}'/></L>"));
  EXPECT_EQ(L"100% (2)(2) {x}", FormatUpdatePrompt(L"1", L"2"));
}

class LanguageFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CLanguageTable::Clear();
    ASSERT_TRUE(
        DuiLib::CLanguageTable::LoadXml("<Language>"
                                        "<Text id='NUM' value='Total %.2f GB'/>"
                                        "<Text id='NUM_G' value='%g units'/>"
                                        "<Text id='STR' value='Free %s'/>"
                                        "<Text id='PERCENT' value='100%% of %s'/>"
                                        "<Text id='TWO' value='%s and %s'/>"
                                        "<Text id='WRONG_KIND' value='%d items'/>"
                                        "<Text id='STAR' value='%*s'/>"
                                        "<Text id='DANGLING' value='ends with %'/>"
                                        "<Text id='PLAIN' value='no conversion'/>"
                                        "<Text id='NUM_AS_STR' value='%s GB'/>"
                                        "</Language>"));
  }
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

TEST_F(LanguageFormatTest, UsedAsAFormatOnlyWithExactlyTheConversionPassed) {
  EXPECT_EQ(L"Total 1.50 GB", FormatLanguageText(L"NUM", 1.5));
  EXPECT_EQ(L"2 units", FormatLanguageText(L"NUM_G", 2.0));
  EXPECT_EQ(L"Free 3.00 GB", FormatLanguageText(L"STR", L"3.00 GB"));
  EXPECT_EQ(L"100% of x", FormatLanguageText(L"PERCENT", L"x"));
  // Anything else is shown as it stands: a translation cannot read past
  // the one argument or read a number as a string.
  EXPECT_EQ(L"%s and %s", FormatLanguageText(L"TWO", L"x"));
  EXPECT_EQ(L"%d items", FormatLanguageText(L"WRONG_KIND", 1.0));
  EXPECT_EQ(L"%*s", FormatLanguageText(L"STAR", L"x"));
  EXPECT_EQ(L"ends with %", FormatLanguageText(L"DANGLING", L"x"));
  EXPECT_EQ(L"no conversion", FormatLanguageText(L"PLAIN", 1.0));
  EXPECT_EQ(L"%s GB", FormatLanguageText(L"NUM_AS_STR", 1.0));
  EXPECT_EQ(L"Total %.2f GB", FormatLanguageText(L"NUM", L"text"));
  // A missing key is its own text, which holds no conversion.
  EXPECT_EQ(L"MISSING_KEY", FormatLanguageText(L"MISSING_KEY", 1.0));
}

// The argument must be read exactly as it is passed: a length modifier
// changes what is read ("%hs" a narrow string from a wide one shows
// garbage, "%Lf" a long double reads past the double).
TEST(LanguageFormatGuardTest, OnlyTheExactConversionIsUsedAsAFormat) {
  const struct {
    const char* value;
    bool forString;  // else for a double
    const wchar_t* shown;
  } cases[] = {
      {"Free %s", true, L"Free 7 GB"},
      {"Free %ls", true, L"Free 7 GB"},
      {"Free %12s", true, L"Free         7 GB"},
      {"Free %-5.3s|", true, L"Free 7 G  |"},
      {"Free %hs", true, L"Free %hs"},
      {"Free %S", true, L"Free %S"},
      {"Free %lls", true, L"Free %lls"},
      {"Free %ws", true, L"Free %ws"},
      {"Free %I64s", true, L"Free %I64s"},
      {"Free %.*s", true, L"Free %.*s"},
      {"Total %.2f GB", false, L"Total 1.50 GB"},
      {"Total %lf GB", false, L"Total 1.500000 GB"},
      {"Total %+08.1f", false, L"Total +00001.5"},
      {"Total %e", false, L"Total 1.500000e+000"},
      {"Total %Lf GB", false, L"Total %Lf GB"},
      {"Total %hf GB", false, L"Total %hf GB"},
      {"Total %I64f GB", false, L"Total %I64f GB"},
      {"Total %*f GB", false, L"Total %*f GB"},
      {"Total %.2f of %.2f", false, L"Total %.2f of %.2f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DuiLib::CLanguageTable::Clear();
    ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(std::string("<Language><Text id='K' value='") + c.value +
                                                "'/></Language>"));
    const std::wstring shown =
        c.forString ? FormatLanguageText(L"K", L"7 GB") : FormatLanguageText(L"K", 1.5);
    if (std::wstring(c.shown).find(L"e+") != std::wstring::npos) {
      // The exponent has two or three digits depending on the C run time.
      EXPECT_TRUE(shown == c.shown || shown == L"Total 1.500000e+00")
          << std::string(shown.begin(), shown.end());
    } else {
      EXPECT_EQ(c.shown, shown);
    }
  }
  DuiLib::CLanguageTable::Clear();
}

TEST_F(LanguageFormatTest, ALongResultIsCutAtTheBuffer) {
  const std::wstring argument(500, L'x');
  EXPECT_EQ(259u, FormatLanguageText(L"STR", argument.c_str()).size());
}

// The folder check's findings that name a size, worded as the check worded
// them before it left the wording to the window.
TEST(SizeMessageTest, WordsTheFindingWithTheFormattedSize) {
  DuiLib::CLanguageTable::Clear();
  ASSERT_TRUE(
      DuiLib::CLanguageTable::LoadXml("<Language>"
                                      "<Text id='TXT_GAME_INSTALL_SIZE' value='Needs %s'/>"
                                      "<Text id='TIPS_NO_SPACE' value='%s missing'/>"
                                      "</Language>"));
  EXPECT_EQ(L"Needs 2.00 GB", FormatSizeMessage(SizeMessage::kInstallSize, 2ull << 30));
  EXPECT_EQ(L"1.50 MB missing", FormatSizeMessage(SizeMessage::kNoSpace, 3ull << 19));
  EXPECT_EQ(L"0KB missing", FormatSizeMessage(SizeMessage::kNoSpace, 0));
  EXPECT_EQ(L"", FormatSizeMessage(SizeMessage::kNone, 5));
  DuiLib::CLanguageTable::Clear();
  // Without a language the key itself is the text, as the stage tests see it.
  EXPECT_EQ(L"TXT_GAME_INSTALL_SIZE", FormatSizeMessage(SizeMessage::kInstallSize, 1));
  EXPECT_EQ(L"TIPS_NO_SPACE", FormatSizeMessage(SizeMessage::kNoSpace, 1));
}

}  // namespace
