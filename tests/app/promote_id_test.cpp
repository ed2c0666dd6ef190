// The promote id from the parent's name: real parent processes with chosen
// names (copies of a probe), then the settings' pattern applied to them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/promote_id.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/text_convert.h"
#include "attribution_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

using testsupport::RunAndCapture;
using testsupport::ScratchDir;

namespace {

// Starts a copy of the probe named `exeName`, which starts the probe again
// and passes on the parent name that child found.
std::wstring ParentNameSeenUnder(const ScratchDir& dir, const std::wstring& exeName) {
  const std::wstring copy = dir.Join(exeName);
  if (!CopyFileW(PathJoin(GetExeDir(), L"parent_name_probe.exe").c_str(), copy.c_str(), FALSE)) {
    return L"<copy failed>";
  }
  const std::string output = RunAndCapture(copy, L"spawn");
  std::wstring name;
  if (output.size() < 2 || output.front() != '[' || output.back() != ']' ||
      !Utf8ToWideString(output.substr(1, output.size() - 2), name)) {
    return L"<bad output>";
  }
  return name;
}

}  // namespace

// `inner` inside `levels` non-capturing groups.
std::wstring Nested(const std::wstring& inner, size_t levels) {
  std::wstring pattern;
  for (size_t i = 0; i < levels; ++i) pattern += L"(?:";
  return pattern + inner + std::wstring(levels, L')');
}

TEST(PromoteId, ParentNameThroughRealParentsThenPattern) {
  const std::wstring kIdPattern = L"_([a-z0-9]+)$";
  struct Case {
    std::wstring parent;
    std::wstring pattern;
    std::wstring id;
  } cases[] = {
      {L"Morvessa_setup_X7Q2.exe", kIdPattern, L"X7Q2"},      // case ignored, extension cut
      {L"setup.v2.final.exe", L"\\.([a-z0-9]+)$", L"final"},  // cut at the last dot only
      {L"游戏_下载器_AB12.exe", kIdPattern, L"AB12"},
      {L"plain.exe", kIdPattern, L""},                    // no match
      {L"Morvessa_setup_X7Q2.exe", L"", L""},             // empty pattern
      {L"Morvessa_setup_X7Q2.exe", L"_[a-z0-9]+$", L""},  // no capture group
      {L"Morvessa_setup_X7Q2.exe", L"_([a-z0-9+$", L""},  // invalid pattern
      // The longest pattern taken (256 characters), nested 60 deep.
      {L"Morvessa_setup_X7Q2.exe", Nested(L"\\d*" + kIdPattern, 60), L"X7Q2"},
      // One character more is refused.
      {L"Morvessa_setup_X7Q2.exe", Nested(L"\\d*_+([a-z0-9]+)$", 60), L""},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.size());
    const std::wstring parent = ParentNameSeenUnder(dir, c.parent);
    ASSERT_EQ(parent, c.parent);
    LogCapture log;
    EXPECT_EQ(PromoteIdFromParentName(parent, c.pattern, TestLogger()), c.id)
        << c.parent << L" " << c.pattern.substr(0, 64);
    if (c.pattern.size() > kMaxPromotePatternLength) EXPECT_TRUE(log.Contains(L"invalid UARegExp="));
  }
}

// Compiled, a pattern nested this deep overflows the stack; it is refused
// by its length instead. In a child, so that a stack overflow fails the test.
TEST(PromoteId, PatternNestedDeeplyIsRefusedWithoutOverflowingTheStack) {
  for (const wchar_t* levels : {L"60", L"40000"}) {
    DWORD exitCode = 1;
    const std::string output = RunAndCapture(PathJoin(GetExeDir(), L"parent_name_probe.exe"),
                                             std::wstring(L"match-nested ") + levels, &exitCode);
    EXPECT_EQ(output, levels == std::wstring(L"60") ? "[X7Q2]" : "[]") << levels;
    EXPECT_EQ(exitCode, 0u) << levels;
  }
}

TEST(PromoteId, LogsTheCutNameAndTheIdFound) {
  LogCapture log;
  EXPECT_EQ(PromoteIdFromParentName(L"Morvessa_setup_X7Q2.exe", L"_([a-z0-9]+)$", TestLogger()), L"X7Q2");
  EXPECT_TRUE(log.Contains(L"[MiniManager][GetPromoteID] process_name=Morvessa_setup_X7Q2\n"));
  EXPECT_TRUE(log.Contains(L"[MiniManager][GetPromoteID] promote_id=X7Q2\n"));
}

TEST(PromoteId, InvalidPatternIsLoggedAndGivesNoId) {
  LogCapture log;
  EXPECT_EQ(MatchPromoteId(L"Morvessa_setup_X7Q2", L"(unclosed", TestLogger()), L"");
  EXPECT_TRUE(log.Contains(L"invalid UARegExp=(unclosed"));
}

TEST(PromoteId, EmptyNameGivesNoIdEvenWhenThePatternMatchesNothing) {
  EXPECT_EQ(PromoteIdFromParentName(L"", L"(.*)", TestLogger()), L"");
}

TEST(PromoteId, CutAtLastDot) {
  EXPECT_EQ(CutAtLastDot(L"a.b.exe"), L"a.b");
  EXPECT_EQ(CutAtLastDot(L"noext"), L"noext");
  EXPECT_EQ(CutAtLastDot(L".hidden"), L"");
}

TEST(PromoteId, OnlyPlainIdsMayBecomeFileNames) {
  struct Case {
    std::wstring id;
    bool plain;
  } cases[] = {
      {L"X7Q2", true},
      {L"a-b_C9", true},
      {L"COM", true},
      {std::wstring(64, L'a'), true},
      {L"a.b", true},
      {L"a+b", true},
      {L"a b", true},
      {L"游戏", true},
      {L"Çà-ß", true},
      {L"a%TEMP%", true},  // written by name, never expanded
      {L"v1.2 beta+", true},
      {L"", false},
      {std::wstring(65, L'a'), false},
      {L"..\\x", false},
      {L"..", false},
      {L".", false},
      {L"a..b", false},
      {L"a:b", false},
      {L"a/b", false},
      {L"a\\b", false},
      {L"a*b", false},
      {L"a?b", false},
      {L"a<b>", false},
      {L"a|b", false},
      {L"a\"b", false},
      {L"a\tb", false},
      {L"a\x1F-", false},
      {L"CON", false},
      {L"con", false},
      {L"Nul", false},
      {L"COM1", false},
      {L"lpt9", false},
      {L"nul.txt", false},
      {L"AUX ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainPromoteId(c.id), c.plain) << c.id;
}

// Patterns of the kind the settings hold, each with the id it extracts.
TEST(PromoteId, OrdinaryPatternsExtractTheirGroup) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    const wchar_t* id;
  } cases[] = {
      {L"Morvessa_setup_X7Q2", L"_([a-z0-9]+)$", L"X7Q2"},
      {L"morvessa_abc_setup", L"^MORVESSA_([a-z]+)_", L"abc"},  // case ignored
      {L"Morvessa[1234](1)", L"\\[(\\d+)\\]", L"1234"},
      {L"Morvessa-ab12", L"(?:_|-)([A-Z]{2}\\d{2})$", L"ab12"},
      {L"setup_id-1_v2_v3", L"setup_(.*?)_v\\d", L"id-1"},  // lazy
      {L"setup_id-1_v2_v3", L"setup_(.*)_v\\d", L"id-1_v2"},
      {L"a_b_c", L"([^_]+)$", L"c"},
      {L"abc", L"(ab|abc)", L"ab"},            // first alternative, not the longest
      {L"x", L"^(?:Morvessa)?(\\d+)?x", L""},  // the group took no part
      {L"b", L"(a)|(b)", L""},
      {L"游戏_AB12", L"\\u6e38\\u620f_(.+)$", L"AB12"},  // \uhhhh as ECMAScript writes it
      {L"游戏_下载器_AB12", L"_(\\w+)$", L"AB12"},
      {L"x_ab\n", L"_(\\w+)$", L""},                  // "$" only at the very end
      {L"a\rb", L"(a.b)", L""},                       // "." takes no line break
      {L"Morvessa_setup_X7Q2", L"_[a-z0-9]+$", L""},  // no group
      {L"Morvessa_setup_X7Q2", L"^setup_(\\w+)", L""},
      {L"a\xD800_X1", L"_(\\w+)$", L"X1"},  // a stray surrogate in the name
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(MatchPromoteId(c.name, c.pattern, TestLogger()), c.id) << c.pattern;
    EXPECT_FALSE(log.Contains(L"invalid UARegExp=")) << c.pattern;
  }
}

// Patterns whose search explodes in a backtracking matcher: the search runs
// into its bound, no id, logged as an invalid pattern.
TEST(PromoteId, ExplosivePatternsEndAsInvalid) {
  // Almost a match at every length: a backtracking search tries every split.
  const std::wstring name = std::wstring(40, L'z') + L"!";
  const std::wstring kRows[] = {
      L"^(.*)*(.*)*(.*)*(.*)*z$",
      L"^(.*)*(.*)*(.*)*(.*)*(.*)*(.*)*(.*)*(.*)*z$",
      L"^(z+)+$",
      L"((z|zz)+)+\\d",
      L"^(\\w+_?)*$",
  };
  for (const std::wstring& pattern : kRows) {
    LogCapture log;
    EXPECT_EQ(MatchPromoteId(name, pattern, TestLogger()), L"") << pattern;
    EXPECT_TRUE(log.Contains(L"invalid UARegExp=" + pattern + L" code=")) << pattern;
  }
}

// The IntlGameID goes into the short-link URL and names the promote-id
// folder: the folder's plain-name rule holds for both.
TEST(PromoteId, IntlGameIdMustBeAPlainName) {
  struct Case {
    std::wstring id;
    bool usable;
  } cases[] = {
      {L"", true},
      {L"intl77", true},
      {std::wstring(64, L'9'), true},
      {std::wstring(65, L'9'), false},
      {std::wstring(8000, L'9'), false},
      {L"a/b", false},
      {L"..", false},
      {L"CON", false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(IsUsableIntlGameId(c.id, TestLogger()), c.usable) << c.id.size();
    EXPECT_EQ(log.Contains(L"is no plain name: no short-link lookup"), !c.usable) << c.id.size();
  }
}
