// The rules of the login windows that need no window: the picture file
// name a URL gives and which names are accepted, and the addresses the
// picture check's browser may be sent to.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/logger.h"

#include "ui/pict_check.h"
#include "ui/quick_login_picture.h"

namespace {

// PictureNameOfUrl takes the text after the ".cn/" marker if there is one, else after ".com/", and
// keeps it as it stands, folders and query included ("a/b.png", "head.png?v=2"). The empty URL has
// neither marker, so it falls to the 32-character hex digest.
TEST(PictureNameTest, TheNameFollowsTheHostMarkerElseTheUrlsMd5) {
  const struct {
    const char* url;
    const wchar_t* name;
  } cases[] = {
      {"https://img.example.cn/a/b.png", L"a/b.png"},
      {"https://img.example.com/x.cn/y.png", L"y.png"},  // ".cn/" decides even after ".com/"
      {"https://cdn.example.cn/head.png?v=2", L"head.png?v=2"},
      {"https://img.example.com/face.jpg", L"face.jpg"},
      {"", L"d41d8cd98f00b204e9800998ecf8427e"},
  };
  // Streaming c.url names the failing case, since one test covers every row.
  for (const auto& c : cases) EXPECT_EQ(c.name, PictureNameOfUrl(c.url)) << c.url;

  // Neither marker, or nothing after it: the MD5 hex text of the URL.
  EXPECT_EQ(L"7f02661d1a5a582d79eec6edfefac515", PictureNameOfUrl("http://127.0.0.1:8080/head.png"));
  // ".com/" with nothing after it also falls back to the digest. Only its length is fixed here,
  // and the next line shows the digest covers the whole URL: two hosts give two names.
  EXPECT_EQ(PictureNameOfUrl("https://img.example.com/").size(), 32u);
  EXPECT_NE(PictureNameOfUrl("https://img.example.com/"), PictureNameOfUrl("https://img.example.org/"));
}

// Reserved device words (CON, NUL, AUX, PRN, COM1-9, LPT1-9, CONOUT$) are refused in any case,
// with or without an extension, and also when written with superscript digits. Longer words that
// merely start with one (comic, console, COM10) pass. Separators, "..", colons, wildcard and quote
// characters, control characters and a trailing dot or space are refused too.
TEST(PictureNameTest, OnlyPlainFileNamesAreAccepted) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"head.png", true},
      {L"8b5b2b7d1c1a9a1e0b0e4a0c70f1d7e5", true},
      {L"头像 1.png", true},
      {L"comic.png", true},
      {L"console.png", true},
      {L"COM10.png", true},
      {L"", false},
      {L"a/b.png", false},
      {L"a\\b.png", false},
      {L"..", false},
      {L".", false},
      {L"..\\..\\evil.exe", false},
      {L"x..png", false},
      {L"C:evil.png", false},
      {L"evil.png:stream", false},
      {L"head.png?v=2", false},
      {L"a*b", false},
      {L"a<b>", false},
      {L"a|b", false},
      {L"a\"b", false},
      {L"tab\tname", false},
      {L"trailing.", false},
      {L"trailing ", false},
      {L"CON", false},
      {L"con.png", false},
      {L"Nul", false},
      {L"aux.txt.png", false},
      {L"COM1", false},
      {L"lpt9.png", false},
      {L"CONOUT$", false},
      {L"PRN .png", false},
      {L"com\u00B9.png", false},
      {L"LPT\u00B3", false},
      {L"COM0.png", false},
  };
  // Streaming the name shows which of the many rows failed.
  for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << c.name;
}

// The collector KeepLogLine writes through without a null check. So g_logLines must point at a
// live vector before the sink is installed, and the sink must be removed before the pointer is
// cleared.
std::vector<std::wstring>* g_logLines = nullptr;
void KeepLogLine(const wchar_t* line) { g_logLines->push_back(line); }

// The path is base + "\dl\" + the name with each "/" turned into "\". A name ending in "/" gets
// the file "0".
TEST(PictureNameTest, ThePathIsInTheDlFolderWithTheNamesFoldersInside) {
  const struct {
    const char* url;
    const wchar_t* path;
  } cases[] = {
      {"https://x.example.cn/head.png", L"C:\\Game\\dl\\head.png"},
      {"https://x.example.cn/a/b.png", L"C:\\Game\\dl\\a\\b.png"},
      {"https://x.example.com/y.cn/a/b.png", L"C:\\Game\\dl\\a\\b.png"},
      {"https://x.example.com/u/12/34/头像.jpg", L"C:\\Game\\dl\\u\\12\\34\\头像.jpg"},
      {"https://x.example.com/sub/", L"C:\\Game\\dl\\sub\\0"},  // a folder address names the file "0"
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, PicturePathOfUrl(L"C:\\Game", c.url)) << c.url;
  // A base that already ends in a backslash is not given a second one.
  EXPECT_EQ(L"C:\\dl\\head.png", PicturePathOfUrl(L"C:\\", "https://x.example.cn/head.png"));
  const std::wstring md5Path = PicturePathOfUrl(L"C:\\Game", "https://x.example.com/");
  // "C:\Game\dl\" is 11 characters, so a digest name makes the path 11 + 32 = 43 long.
  EXPECT_EQ(L"C:\\Game\\dl\\", md5Path.substr(0, 11));
  EXPECT_EQ(11u + 32u, md5Path.size());
}

// Each refused URL yields an empty path and exactly one log line, as checked after the loop.
TEST(PictureNameTest, AnyRefusedPieceRefusesThePictureAndTheLogShowsOnlyHostAndLength) {
  // 256 characters make a single piece too long. Two 130-character pieces plus ".png" each pass,
  // but the joined path does not.
  const std::string longPiece(256, 'n');
  const std::string longPath(130, 'n');
  const std::string cases[] = {
      "https://x.example.cn/../evil.exe",
      "https://x.example.cn/a/../../evil.exe",
      "https://x.example.cn/./b.png",
      "https://x.example.cn/a//b.png",
      "https://x.example.cn//b.png",
      "https://x.example.cn/a\\..\\..\\evil.exe",
      "https://x.example.cn/C:/evil.png",
      "https://x.example.cn/a/b.png:stream",
      "https://x.example.cn/con/b.png",
      "https://x.example.cn/a/NUL.png",
      "https://x.example.cn/COM1/b.png",
      "https://x.example.cn/a./b.png",
      "https://x.example.cn/a/b.png?token=secret",
      "https://x.example.cn/a*/b.png",
      "https://x.example.cn/" + longPiece,
      "https://x.example.cn/a/" + longPath + "/" + longPath + ".png",  // pieces fit, the path does not
  };
  std::vector<std::wstring> lines;
  g_logLines = &lines;
  SetDebugSinkForTest(&KeepLogLine);
  // The sink is active for the whole loop, so every refusal's log line is collected in order.
  for (const std::string& url : cases) EXPECT_EQ(L"", PicturePathOfUrl(L"C:\\Game", url)) << url;
  // A URL with user credentials: its log line must still give only the host, without "user:pw".
  EXPECT_EQ(L"", PicturePathOfUrl(L"C:\\Game", "https://user:pw@img.example.cn/a/../secret"));
  SetDebugSinkForTest(nullptr);
  g_logLines = nullptr;

  ASSERT_EQ(std::size(cases) + 1, lines.size());
  EXPECT_NE(std::wstring::npos, lines[0].find(L"host=x.example.cn length=32")) << lines[0];
  EXPECT_NE(std::wstring::npos, lines.back().find(L"host=img.example.cn length=")) << lines.back();
  for (const std::wstring& line : lines) {
    // No line may carry the path text, the query value or the credentials.
    for (const wchar_t* hidden : {L"evil", L"secret", L"pw"}) {
      EXPECT_EQ(std::wstring::npos, line.find(hidden)) << line;
    }
  }
}

// The host runs from after "//" up to a port colon, "/" or "?". Text before an "@" is dropped only
// when that "@" comes before the path, so the "@" in "?q=@y" is ignored. Brackets around an IPv6
// literal are kept, and text without "://" gives "".
TEST(PictureNameTest, TheHostOfAnAddress) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://img.example.cn/a.png", "img.example.cn"},
      {"http://u:p@127.0.0.1:8080/x?q=@y", "127.0.0.1"},
      {"https://[::1]:8443/x", "[::1]"},
      {"https://img.example.com?x=1", "img.example.com"},
      {"no address", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.host, HostOfUrl(c.url)) << c.url;
}

// Only "http" or "https", in any letter case, followed by "://" and a non-empty host is accepted.
// A leading space, a single slash, an empty host, other schemes, UNC paths and drive paths are all
// refused.
TEST(PictCheckAddressTest, OnlyHttpAndHttpsAddressesAreNavigated) {
  const struct {
    const wchar_t* url;
    bool web;
  } cases[] = {
      {L"https://check.example/pic", true},
      {L"http://check.example", true},
      {L"HTTPS://CHECK.EXAMPLE/x", true},
      {L"Http://127.0.0.1:8080/p?x=1", true},
      {L"https:/check.example", false},
      {L"https://", false},
      {L"https:///path", false},
      {L"javascript:alert(1)", false},
      {L"javascript://check.example/%0aalert(1)", false},
      {L"file:///C:/Windows/win.ini", false},
      {L"ftp://check.example/x", false},
      {L"about:blank", false},
      {L"res://shell32.dll/1", false},
      {L"\\\\server\\share\\page.html", false},
      {L"C:\\page.html", false},
      {L" https://check.example", false},
      {L"httpx://check.example", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.web, IsWebAddress(c.url)) << c.url;
}

// The page's own links, frames and redirects are held to the same rule as
// the address the panel opens, and a page opens no window of its own.
TEST(PictCheckAddressTest, EveryNavigationStaysOnTheWebAndNoWindowOpens) {
  const struct {
    const wchar_t* url;
    bool allowed;
  } cases[] = {
      {L"https://check.example/next", true},
      {L"http://127.0.0.1:8080/p", true},
      {L"about:blank", true},  // the page the panel starts on
      {L"file:///C:/Windows/win.ini", false},
      {L"C:\\Windows\\win.ini", false},
      {L"\\\\server\\share\\x.html", false},
      {L"javascript:alert(1)", false},
      {L"res://shell32.dll/1", false},
      {L"ms-settings:privacy", false},
      {L"about:config", false},
      {L"", false},
  };
  // The panel is made without a host or Init: the navigation rule needs neither.
  auto check = std::make_shared<CPictCheck>();
  for (const auto& c : cases) {
    // cancel is reset for each row, so a true left over from a refused row cannot make a later row
    // look refused.
    bool cancel = false;
    check->BeforeNavigate2(c.url, cancel);
    // "about:blank" is the one about: page allowed. "about:config" is cancelled.
    EXPECT_EQ(!c.allowed, cancel) << c.url;
  }
  for (const wchar_t* url : {L"https://check.example/popup", L""}) {
    bool cancel = false;
    // Every new window is cancelled, whether its address is a web address or empty.
    check->NewWindow(url, cancel);
    EXPECT_TRUE(cancel) << url;
  }
}

}  // namespace
