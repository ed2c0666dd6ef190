// The UI language: matching the user's UI language against the supported
// list, the cached code, and loading the language file with its fallback.
#include <gtest/gtest.h>

#include "app/ui_language.h"
#include "lib_src/duilib/UILanguage.h"
#include "tests/duilib/test_support.h"

namespace {

// The user's UI language as the fake query reports it; each test sets it before resolving, and 0
// is only its starting value.
LANGID g_userLanguage = 0;
LANGID UserLanguage() { return g_userLanguage; }

class UiLanguageTest : public ::testing::Test {
 protected:
  // Resets every piece of process-wide state a test may change: the skin folder (in case a test
  // switched to the archive and stopped early), the loaded texts, the cached result, the query,
  // and the supported list that one test rewrites.
  void SetUp() override {
    uikit_test::UseSkinFolder();
    DuiLib::CLanguageTable::Clear();
    ResetResolvedUiLanguageForTest();
    SetUserUiLanguageQueryForTest(UserLanguage);
    SupportedLanguages = kDefaultSupportedLanguages;
  }
  void TearDown() override { SetUserUiLanguageQueryForTest(nullptr); }
  // The cache is reset first because only the first resolution after a reset counts; without the
  // reset every case would return the first case's code.
  std::wstring ResolveFor(LANGID user, const std::wstring& configured = kDefaultUiLanguage) {
    ResetResolvedUiLanguageForTest();
    g_userLanguage = user;
    return ResolveUiLanguage(configured);
  }
};

TEST_F(UiLanguageTest, MatchesTheUsersLanguageAgainstTheSupportedList) {
  struct Case {
    LANGID user;
    const wchar_t* expected;
  } cases[] = {
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"de_DE"},
      {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), L"pt_PT"},  // second pass: language only
      {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG), L"zh_CN"},         // first "zh" entry
      {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), L"zh_TW"},
      {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), L"ja_JP"},
      {MAKELANGID(LANG_SWAHILI, SUBLANG_DEFAULT), L"en_US"},  // no match: the configured code
  };
  // Streaming the LANGID in hex makes a failure show which case produced it.
  for (const Case& c : cases) EXPECT_EQ(c.expected, ResolveFor(c.user)) << std::hex << c.user;
}

TEST_F(UiLanguageTest, AnUnknownUserLanguageKeepsTheConfiguredCode) {
  // No locale names at all: an empty prefix must not pick the first entry.
  EXPECT_EQ(L"en_US", ResolveFor(0xFFFF));
  EXPECT_EQ(L"ko_KR", ResolveFor(0xFFFF, L"ko_KR"));
}

TEST_F(UiLanguageTest, EntriesAreNotTrimmed) {
  // The space before "de_DE" stays part of that entry, so German finds no match and the configured
  // code comes back; the empty entry between the commas matches nothing, while "fr_FR" still does.
  SupportedLanguages = L"en_US, de_DE,,fr_FR";
  EXPECT_EQ(L"en_US", ResolveFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
  EXPECT_EQ(L"fr_FR", ResolveFor(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)));
  SupportedLanguages = L"";
  EXPECT_EQ(L"en_US", ResolveFor(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)));
}

TEST_F(UiLanguageTest, TheFirstCallsResultIsKept) {
  EXPECT_EQ(L"de_DE", ResolveFor(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)));
  // No reset comes between the calls, so neither the new user language nor another configured code
  // changes the kept result.
  g_userLanguage = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
  EXPECT_EQ(L"de_DE", ResolveUiLanguage(L"en_US"));
  EXPECT_EQ(L"de_DE", ResolveUiLanguage(L"ko_KR"));
}

TEST_F(UiLanguageTest, LoadsTheResolvedFileElseTheConfiguredOne) {
  g_userLanguage = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  LoadLanguageFile(L"en_US");
  EXPECT_EQ(L"Hallo", GetLanguageText(L"TXT_HELLO"));
  // A key missing from the German file comes back as the key itself, which shows the English file
  // was not merged in.
  EXPECT_EQ(L"TXT_UPPER", GetLanguageText(L"TXT_UPPER"));  // only the German file was loaded

  DuiLib::CLanguageTable::Clear();
  ResetResolvedUiLanguageForTest();
  // Japanese is in the supported list but has no file in the skin folder, so the configured en_US
  // file is loaded instead.
  g_userLanguage = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);  // supported, but no file
  LoadLanguageFile(L"en_US");
  EXPECT_EQ(L"Hello", GetLanguageText(L"TXT_HELLO"));
}

TEST_F(UiLanguageTest, WithoutAnyFileTextsAreTheirKeys) {
  g_userLanguage = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
  // Neither the resolved Japanese file nor the configured fr_FR one exists, so no texts are loaded
  // at all.
  LoadLanguageFile(L"fr_FR");
  EXPECT_EQ(L"TXT_HELLO", GetLanguageText(L"TXT_HELLO"));
  EXPECT_EQ(L"", GetLanguageText(L""));
}

TEST_F(UiLanguageTest, FilesComeFromTheSkinArchive) {
  // The archive is looked up in the test folder; the last line puts the skin folder back for later
  // tests.
  DuiLib::CResourceSource::SetResourcePath(uikit_test::TestDir());
  ASSERT_TRUE(DuiLib::CResourceSource::SetResourceZip(L"res.zip"));
  g_userLanguage = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  LoadLanguageFile(L"en_US");
  EXPECT_EQ(L"Hallo", GetLanguageText(L"TXT_HELLO"));
  uikit_test::UseSkinFolder();
}

}  // namespace
