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
