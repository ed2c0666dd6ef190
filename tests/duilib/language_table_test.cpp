// The kit's language text table filled from language files.
#include <gtest/gtest.h>

#include <string>

#include "lib_src/duilib/UILanguage.h"
#include "tests/duilib/test_support.h"

using DuiLib::CLanguageTable;

namespace {

std::wstring Text(const wchar_t* id) {
  const std::wstring* text = CLanguageTable::Find(id);
  return text ? *text : L"<none>";
}

TEST(LanguageTableTest, LoadsDirectTextChildrenWithIdAndValue) {
  uikit_test::UseSkinFolder();
  CLanguageTable::Clear();
  ASSERT_TRUE(CLanguageTable::LoadFile(L"language\\en_US.xml"));
  EXPECT_EQ(L"Hello", Text(L"TXT_HELLO"));
  EXPECT_EQ(L"Upper-case names", Text(L"TXT_UPPER"));  // element and attribute names in any case
  EXPECT_EQ(L"second", Text(L"TXT_TWICE"));            // a later id replaces an earlier one
  EXPECT_EQ(L"<none>", Text(L"TXT_NO_VALUE"));
  EXPECT_EQ(L"<none>", Text(L"TXT_NESTED"));
  EXPECT_EQ(L"<none>", Text(L"txt_hello"));  // ids are exact
  // A second file adds to the table and replaces what it redefines.
  ASSERT_TRUE(CLanguageTable::LoadFile(L"language\\zh_CN.xml"));
  EXPECT_EQ(L"你好", Text(L"TXT_HELLO"));
  EXPECT_EQ(L"second", Text(L"TXT_TWICE"));
}

TEST(LanguageTableTest, MissingOrBrokenFilesLoadNothing) {
  uikit_test::UseSkinFolder();
  CLanguageTable::Clear();
  EXPECT_FALSE(CLanguageTable::LoadFile(L"language\\fr_FR.xml"));
  EXPECT_FALSE(CLanguageTable::LoadFile(L"language\\xx_XX.xml"));
  EXPECT_FALSE(CLanguageTable::LoadXml(""));
  EXPECT_TRUE(CLanguageTable::LoadXml("<Empty/>"));
  std::string deep = "<Language><Text id='TXT_HELLO' value='x'/>";
  for (int i = 0; i < 5000; ++i) deep += "<Text>";
  EXPECT_FALSE(CLanguageTable::LoadXml(deep));  // the parser stops at its nesting bound
  EXPECT_EQ(L"<none>", Text(L"TXT_HELLO"));
}

TEST(LanguageTableTest, AFileTheParserReportsAnErrorForLoadsNothing) {
  CLanguageTable::Clear();
  EXPECT_FALSE(
      CLanguageTable::LoadXml("<Language><Text id='TXT_HELLO' value='Hello'/><Text id='TXT_CUT' va"));
  EXPECT_FALSE(CLanguageTable::LoadXml("<Language><Text id='TXT_HELLO' value='Hello'/></Languag>"));
  EXPECT_EQ(L"<none>", Text(L"TXT_HELLO"));
}

// TinyXML stops at these without reporting an error.
TEST(LanguageTableTest, AFileTheParserDidNotReadToItsEndLoadsNothing) {
  CLanguageTable::Clear();
  EXPECT_FALSE(CLanguageTable::LoadXml("<Language><Text id='TXT_HELLO' value='Hello'/></Language>x"));
  EXPECT_FALSE(
      CLanguageTable::LoadXml("<?xml version='1.0' standalone?><Language><Text id='TXT_HELLO' "
                              "value='Hello'/></Language>"));
  EXPECT_FALSE(CLanguageTable::LoadXml("<Language><Text id='TXT_HELLO' value='Hello'/></Language>\xE6"));
  EXPECT_EQ(L"<none>", Text(L"TXT_HELLO"));
}

}  // namespace
