// Command-line answers of a real child process started with real command
// lines (the switches are read from the wide command line, split as the C
// run time splits the ANSI one into its argument vector).
#include <gtest/gtest.h>

#include <windows.h>

#include "common/path_util.h"
#include "common/text_convert.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

using testsupport::RunAndCapture;
using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

std::wstring ProbePath() { return PathJoin(GetExeDir(), L"cmdline_probe.exe"); }

std::string Probe(const std::wstring& arguments, const std::wstring& exe = ProbePath()) {
  return RunAndCapture(exe, arguments);
}

std::string Field(const std::string& output, const std::string& name) {
  size_t at = output.find(name + "=");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 1;
  if (name == "dir") return output.substr(at + 1, output.find(']', at) - at - 1);
  return output.substr(at, output.find(' ', at) - at);
}

// The rest of the output line that starts with "name=".
std::string Line(const std::string& output, const std::string& name) {
  size_t at = output.find("\n" + name + "=");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 2;
  const size_t end = output.find_first_of("\r\n", at);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST(CommandLine, SilentSwitchesMatchWholeArgumentsCaseSensitively) {
  struct Case {
    const wchar_t* args;
    const char* silent;
  } cases[] = {
      {L"/S", "1"},      {L"/Silent", "1"}, {L"x /S", "1"}, {L"/s", "0"},
      {L"/silent", "0"}, {L"/S=1", "0"},    {L"", "0"},     {L"\"/S \"", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(Probe(c.args), "silent"), c.silent) << c.args;
}

TEST(CommandLine, SkipSelDir) {
  EXPECT_EQ(Field(Probe(L"/SkipSelDir"), "skip"), "1");
  EXPECT_EQ(Field(Probe(L"/skipseldir /SkipSelDir=1"), "skip"), "0");
}

TEST(CommandLine, InstallFolder) {
  struct Case {
    const wchar_t* args;
    const char* dir;
  } cases[] = {
      {L"/D=C:\\Games", "C:\\Games"},
      {L"/Dst=C:\\Games", "C:\\Games"},
      {L"/Dst=C:\\Other /D=C:\\Games", "C:\\Games"},
      {L"/D= /Dst=C:\\Games", "C:\\Games"},
      {L"\"/D=C:\\My Games\\M\"", "C:\\My Games\\M"},
      {L"x/D=C:\\In", "C:\\In"},
      {L"/D=C:\\First /D=C:\\Second", "C:\\First"},
      {L"/D=", ""},
      {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(Probe(c.args), "dir"), c.dir) << c.args;
}

// Whether the ANSI code page holds every character of the text as it is.
bool FitsAnsiCodePage(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
  return bytes > 0 && !usedDefault;
}

// Folders in letters of several scripts: whatever the locale, its ANSI code
// page lacks some (an English one all but "é"), and the ANSI argument
// vector would hold "Gyor Cas" or question marks for them.
TEST(CommandLine, InstallFolderOutsideTheAnsiCodePageArrivesWhole) {
  struct Case {
    const wchar_t* args;
    const wchar_t* folder;
    const char* dir;
  } cases[] = {
      {L"/S \"/D=C:\\Games\\Győr Čas\"", L"C:\\Games\\Győr Čas", "C:\\Games\\Győr Čas"},
      {L"/S /D=C:\\游戏\\目录", L"C:\\游戏\\目录", "C:\\游戏\\目录"},
      {L"\"/Dst=D:\\Ελλάδα Русь\\下载 一\"", L"D:\\Ελλάδα Русь\\下载 一", "D:\\Ελλάδα Русь\\下载 一"},
      {L"/D=C:\\Été", L"C:\\Été", "C:\\Été"},
  };
  int outside = 0;
  for (const Case& c : cases) outside += FitsAnsiCodePage(c.folder) ? 0 : 1;
  if (outside == 0) GTEST_SKIP() << "the ANSI code page (" << GetACP() << ") holds every letter";
  for (const Case& c : cases) EXPECT_EQ(Field(Probe(c.args), "dir"), c.dir) << c.args;
}

// For every character the ANSI code page has, the arguments are those the
// run time made of the ANSI line: quotes, backslashes and blanks alike.
TEST(CommandLine, WideArgumentsSplitAsTheRunTimeSplitsTheAnsiLine) {
  const std::wstring fragments[] = {
      L"plain",          L"\"two words\"", L"a\"b c\"d", L"\\\\server\\share\\", L"\"C:\\Games\\\"",
      L"\\\"quoted\\\"", L"\\\\\\\"x",     L"\"\"",      L"\"a\"\"b\"",          L"\"unterminated end",
      L"tab\tseparated", L"Çà ß é",        L"*.exe",
  };
  std::string outside;
  for (const std::wstring& fragment : fragments) {
    if (!FitsAnsiCodePage(fragment)) {  // the ANSI line would hold question marks
      outside += " " + Utf8FromWide(fragment) + ";";
      continue;
    }
    for (const std::wstring& line : {fragment, L"x " + fragment + L" y", fragment + fragment}) {
      const std::string output = Probe(line);
      EXPECT_NE(Line(output, "wide"), "<missing>") << line;
      EXPECT_EQ(Line(output, "wide"), Line(output, "ansi")) << line;
    }
  }
  if (!outside.empty())
    GTEST_SKIP() << "the ANSI code page (" << GetACP() << ") lacks letters of:" << outside;
}

TEST(CommandLine, StartAfterInstall) {
  struct Case {
    const wchar_t* args;
    const char* start;
  } cases[] = {
      {L"/StartAfterInstall=false", "0"}, {L"/StartAfterInstall=true", "1"},
      {L"/StartAfterInstall=FALSE", "1"}, {L"/StartAfterInstall=", "1"},
      {L"/StartAfterInstall=0", "1"},     {L"", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(Probe(c.args), "start"), c.start) << c.args;
}

TEST(DebugMode, FollowsDebugIniBesideTheExecutable) {
  ScratchDir scratch;
  std::wstring copy = scratch.Join(L"probe.exe");
  ASSERT_TRUE(CopyFileW(ProbePath().c_str(), copy.c_str(), FALSE));

  std::string out = Probe(L"", copy);
  EXPECT_EQ(Field(out, "debug"), "0");
  EXPECT_EQ(Field(out, "dpi"), "0");

  // Created after the first query: this run stays out of debug mode.
  out = Probe(L"--touch-debug-ini", copy);
  EXPECT_EQ(Field(out, "debug"), "0");
  EXPECT_EQ(Field(out, "debug2"), "0");
  EXPECT_EQ(Field(Probe(L"", copy), "debug"), "1");

  struct Case {
    const char* ini;
    const char* dpi;
  } cases[] = {
      {"[UI]\r\ndpi=144\r\n", "144"},
      {"[UI]\r\ndpi=-5\r\n", "0"},
      {"[Other]\r\ndpi=144\r\n", "0"},
      {"[UI]\r\ndpi=abc\r\n", "0"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteTextFile(scratch.Join(L"debug.ini"), c.ini));
    EXPECT_EQ(Field(Probe(L"", copy), "dpi"), c.dpi) << c.ini;
  }
}
