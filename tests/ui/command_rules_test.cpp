// The main window's text rules: speed-limit normalisation and value, and
// which settings links may be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui_seams.h"
#include "ui/speed_limit_text.h"
#include "ui/web_link.h"

namespace {

// NormalizeSpeedLimitText writes the cleaned text into its output and returns whether it differs
// from the input: non-digits go, one leading zero goes, and values above 10240 become 10240.
TEST(SpeedLimitText, NormalisationTable) {
  struct Case {
    const wchar_t* input;
    const wchar_t* output;
    bool changed;
  };
  const Case cases[] = {
      {L"", L"", false},
      {L"0", L"", true},    // typing 0 leaves it empty
      {L"00", L"0", true},  // only the first 0 is dropped
      {L"012", L"12", true},
      {L"a5b", L"5", true},
      {L"20000", L"10240", true},
      {L"10240", L"10240", false},
      {L"10241", L"10240", true},
      {L"-300", L"300", true},  // pasted
      {L"4096", L"4096", false},
      {L"1 024", L"1024", true},
      {L"\uFF15", L"", true},  // a full-width digit is no digit
      // Far beyond any integer: capped, never wrapped to a small value.
      {L"99999999999999999999", L"10240", true},
      {L"4294967297", L"10240", true},
  };
  for (const Case& c : cases) {
    // The trace names the length, not the text, since some inputs are not plain ASCII.
    SCOPED_TRACE(testing::Message() << "input length " << std::wstring(c.input).size());
    // Preset to a stale value to prove the output is overwritten, even for empty input.
    std::wstring output = L"stale";
    EXPECT_EQ(NormalizeSpeedLimitText(c.input, output), c.changed);
    EXPECT_EQ(output, c.output);
  }
}

// SpeedLimitTextValue reads only the leading digits, gives 0 when there are none, and saturates at
// 2147483647 instead of wrapping.
TEST(SpeedLimitText, ValueOfLeadingDigitsSaturates) {
  struct Case {
    const wchar_t* text;
    int32_t value;
  };
  const Case cases[] = {
      {L"", 0},
      {L"2048", 2048},
      {L"12ab3", 12},
      {L"x12", 0},
      {L"2147483647", 2147483647},
      {L"2147483648", 2147483647},
      {L"4294967297", 2147483647},  // would wrap to 1
      {L"99999999999999999999", 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpeedLimitTextValue(c.text), c.value) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(WebLink, OnlyHttpAndHttpsUrlsAreOpened) {
  struct Case {
    const wchar_t* url;
    bool opened;
  };
  // Only a well-formed http or https URL passes, in any letter case; quotes, spaces, other
  // schemes, paths and empty hosts are refused.
  const Case cases[] = {
      {L"https://example.com/agreement.html", true},
      {L"http://example.com", true},
      {L"HTTPS://Example.com/a?b=c&d=e", true},
      {L"", false},
      {L"http://", false},
      {L"https:///etc", false},
      {L"C:\\Windows\\System32\\calc.exe", false},
      {L"\\\\server\\share\\setup.exe", false},
      {L"file:///C:/Windows/win.ini", false},
      {L"javascript:alert(1)", false},
      {L"mailto:someone@example.com", false},
      {L"ftp://example.com/", false},
      {L"httpx://example.com", false},
      {L"https://example.com\" -param", false},
      {L"https://exa mple.com", false},
      {L"https://example.com\"--flag", false},
      {L"notepad.exe", false},
  };
  std::vector<std::wstring> opened;
  // The handler replaces starting a process, so no program opens; it checks the verb and show
  // mode, records the file, and hands back 42 as its result.
  SetStartProcessHandlerForTest(
      [&opened](HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*, const wchar_t*, int show) {
        EXPECT_STREQ(verb, L"open");
        EXPECT_EQ(show, SW_SHOWNORMAL);
        opened.push_back(file);
        return reinterpret_cast<HINSTANCE>(42);
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
    opened.clear();
    // IsWebUrl and OpenWebLink must agree, and an accepted URL starts exactly one process.
    EXPECT_EQ(IsWebUrl(c.url), c.opened);
    EXPECT_EQ(OpenWebLink(c.url), c.opened);
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    if (c.opened && !opened.empty()) {
      EXPECT_EQ(opened[0], c.url) << "the URL is passed as the settings hold it";
    }
  }
  // Reset so later tests reach the real process start again.
  SetStartProcessHandlerForTest(nullptr);
}

// A link laid out in the settings file on a line of its own opens as the
// URL it names; white space inside a URL still keeps it shut.
TEST(WebLink, WhiteSpaceAtEitherEndIsDroppedBeforeTheCheck) {
  struct Case {
    const wchar_t* setting;
    const wchar_t* opened;  // what the shell is handed; null: nothing
  };
  const Case cases[] = {
      {L" https://example.com", L"https://example.com"},
      {L"https://example.com\n", L"https://example.com"},
      {L"\r\n\t\t https://example.com/a?b=c \t\r\n", L"https://example.com/a?b=c"},
      {L"\n    http://example.com/privacy.html\n", L"http://example.com/privacy.html"},
      {L" \t\r\n", nullptr},
      {L"\n https://exa mple.com \n", nullptr},
      {L"\n https://example.com\n/more \n", nullptr},
      {L"\t file:///C:/Windows/win.ini\t", nullptr},
  };
  std::vector<std::wstring> opened;
  // This handler ignores the verb and show mode; only the file handed over matters here.
  SetStartProcessHandlerForTest(
      [&opened](HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
        opened.push_back(file);
        return reinterpret_cast<HINSTANCE>(42);
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.setting)));
    opened.clear();
    EXPECT_FALSE(IsWebUrl(c.setting)) << "the check itself takes no white space";
    EXPECT_EQ(OpenWebLink(c.setting), c.opened != nullptr);
    // An empty vector is expected when nothing may open, so a rejected link must not reach the
    // handler at all.
    EXPECT_EQ(opened, c.opened ? std::vector<std::wstring>{c.opened} : std::vector<std::wstring>{});
  }
  SetStartProcessHandlerForTest(nullptr);
}

}  // namespace
