/*
 * Checks conversions between UTF-8, ANSI and wide text in three forms. Functions that fill an
 * output report success with a bool. A value-returning pair gives empty text on failure. Holder
 * objects expose c_str(), which is null when the holder was given null or after
 * FreeConvertedString. The byte-level decoder Utf8DecodeToWide is checked separately: what it
 * makes of stray continuation bytes and four-byte sequences, and that a cut-short sequence fails
 * without touching its output.
 */
#include <gtest/gtest.h>

#include "common/text_convert.h"

TEST(TextConvert, Utf8RoundTripKeepsChineseText) {
  const std::string utf8 = "Morvessa\xE4\xB8\x8B\xE8\xBD\xBD\xE5\x99\xA8";  // Morvessa下载器
  std::wstring wide;
  ASSERT_TRUE(Utf8ToWideString(utf8, wide));
  EXPECT_EQ(wide, L"Morvessa\u4E0B\u8F7D\u5668");
  std::string back;
  ASSERT_TRUE(WideToUtf8String(wide, back));
  EXPECT_EQ(back, utf8);
}

TEST(TextConvert, EmbeddedNulEndsTheResult) {
  std::wstring wide = L"unchanged";
  // The explicit length 5 keeps the NUL inside the std::string, yet the result stops at it and
  // replaces the earlier "unchanged".
  ASSERT_TRUE(Utf8ToWideString(std::string("ab\0cd", 5), wide));
  EXPECT_EQ(wide, L"ab");
  std::string narrow;
  ASSERT_TRUE(AnsiToUtf8(std::string("xy\0z", 4), narrow));
  EXPECT_EQ(narrow, "xy");
}

TEST(TextConvert, AnsiToWideBufRefusesTooLongText) {
  static wchar_t buffer[kAnsiToWideBufUnits];
  ASSERT_TRUE(AnsiToWideBuf("plain", buffer));
  EXPECT_STREQ(buffer, L"plain");
  // kAnsiToWideBufUnits characters leave no unit for the terminating NUL, so the call fails and
  // the earlier "plain" stays; one character fewer fits.
  EXPECT_FALSE(AnsiToWideBuf(std::string(kAnsiToWideBufUnits, 'a'), buffer));
  EXPECT_STREQ(buffer, L"plain");
  EXPECT_TRUE(AnsiToWideBuf(std::string(kAnsiToWideBufUnits - 1, 'a'), buffer));
}

// The value-returning pair: the same conversion, failure as empty text.
TEST(TextConvert, ValuePair) {
  EXPECT_EQ(WideFromUtf8("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
  EXPECT_EQ(Utf8FromWide(L"\u00E9\u4E0B"), "\xC3\xA9\xE4\xB8\x8B");
  EXPECT_EQ(WideFromUtf8(""), L"");
  EXPECT_EQ(Utf8FromWide(L""), "");
  EXPECT_EQ(WideFromUtf8(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextConvert, Holders) {
  Utf8ToWide wide("\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(wide.c_str(), L"\u00E9t\u00E9");
  WideToUtf8 narrow(L"\u00E9");
  EXPECT_STREQ(narrow.c_str(), "\xC3\xA9");
  Utf8ToWide none(nullptr);
  EXPECT_EQ(none.c_str(), nullptr);
  narrow.FreeConvertedString();
  EXPECT_EQ(narrow.c_str(), nullptr);
}

TEST(Utf8DecodeToWide, DecodesOneUnitPerSequence) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"", L""},
      {"dpi", L"dpi"},
      {"\xC3\xA9", L"\u00E9"},
      {"\xE4\xB8\x8B", L"\u4E0B"},
      // Bytes 0x80-0xBF alone are sign-extended.
      {"\x80", std::wstring(1, static_cast<wchar_t>(0xFF80))},
      // A four-byte sequence keeps its last three bytes as a three-byte one.
      {"\xF0\x9F\x98\x80",
       std::wstring(1, static_cast<wchar_t>(((0x9F << 12) | (0x18 << 6) | 0x00) & 0xFFFF))},
  };
  for (const Case& c : cases) {
    // Seeded with "x" so that even the empty input must replace what was there before.
    std::wstring out = L"x";
    EXPECT_TRUE(Utf8DecodeToWide(c.in, out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(Utf8DecodeToWide, TruncatedSequenceFailsAndKeepsOutput) {
  std::wstring out = L"kept";
  // A lead byte of 0xC3 needs one more byte and 0xE4 two more; both texts end before those bytes
  // arrive.
  EXPECT_FALSE(Utf8DecodeToWide("ab\xC3", out));
  EXPECT_FALSE(Utf8DecodeToWide("\xE4\xB8", out));
  EXPECT_EQ(out, L"kept");
}
