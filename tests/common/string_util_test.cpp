#include <gtest/gtest.h>

#include "common/string_util.h"

TEST(ReplaceAll, Table) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"a{b}", "{", "%7B", "a%7Bb}"},
      {"{{}}", "}", "%7D", "{{%7D%7D"},
      {"none", "x", "y", "none"},
      {"\"q\"", "\"", "'", "'q'"},
      {"", "a", "b", ""},
      {"aaa", "a", "", ""},
      // A replacement that holds the searched text must still end.
      {"ab", "a", "aa", "aab"},
      // A replacement is not searched again, with what stands before it.
      {"aab", "ab", "b", "ab"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text << " " << c.from;
  }
}

TEST(ReplaceAll, EmptySearchChangesNothing) {
  std::string text = "abc";
  ReplaceAll(text, "", "x");
  EXPECT_EQ(text, "abc");
}

TEST(ReplaceAll, WideTextFollowsTheSameRules) {
  std::wstring path = L"C:\\Games\\a";
  ReplaceAll(path, L"\\", L"\\\\");
  EXPECT_EQ(path, L"C:\\\\Games\\\\a");
  std::wstring text = L"{app_name} and {app_name}";
  ReplaceAll(text, L"{app_name}", L"Morvessa");
  EXPECT_EQ(text, L"Morvessa and Morvessa");
}

// A megabyte of the characters the report sanitiser replaces: one pass, so
// the row ends (a search from the start after each replacement would not).
TEST(ReplaceAll, MegabyteOfReplacedCharacters) {
  const size_t kCount = 1024 * 1024;
  std::string text(kCount, '{');
  ReplaceAll(text, "{", "%7B");
  ASSERT_EQ(text.size(), 3 * kCount);
  std::string expected;
  for (size_t i = 0; i < kCount; ++i) expected += "%7B";
  EXPECT_EQ(text, expected);

  std::wstring path(kCount, L'\\');
  ReplaceAll(path, L"\\", L"\\\\");
  EXPECT_EQ(path, std::wstring(2 * kCount, L'\\'));
}
