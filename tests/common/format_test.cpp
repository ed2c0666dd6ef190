// The code base's one formatting rule: %s in a wide format is a wide text,
// and a cut result is NUL-terminated.
#include <gtest/gtest.h>

#include "common/format.h"

TEST(FormatRule, WidePercentSIsWideText) {
  wchar_t buffer[64];
  EXPECT_EQ(FormatWide(buffer, 64, L"[%s][%S][%d]", L"wide", "narrow", 7), 17);
  EXPECT_STREQ(buffer, L"[wide][narrow][7]");
  EXPECT_EQ(StringPrintfW(L"%s=%u", L"key", 42u), L"key=42");
  EXPECT_EQ(StringPrintfA("%s=%d", "key", -1), "key=-1");
}

TEST(FormatRule, CutResultIsTerminated) {
  wchar_t wide[6];
  std::fill(std::begin(wide), std::end(wide), L'#');
  EXPECT_EQ(FormatWide(wide, 6, L"%s", L"abcdefgh"), -1);
  EXPECT_STREQ(wide, L"abcde");

  char narrow[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(FormatNarrow(narrow, 4, "%d", 123456), -1);
  EXPECT_STREQ(narrow, "123");
}

TEST(FormatRule, UnboundedFormsGrow) {
  std::wstring longText(5000, L'x');
  EXPECT_EQ(StringPrintfW(L"<%s>", longText.c_str()).size(), 5002u);
}
