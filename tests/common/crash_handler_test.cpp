/*
 * Runs the crash child in scratch folders under seven scenarios and checks what each run leaves
 * behind: exit code, callback lines, dump files, the filter.txt text and a log line.
 * SetUpTestSuite starts six children at once, gathers each one's results through Collect, and then
 * runs the repeat crash in the first child's folder, so the test cases only read stored CrashRun
 * records. Two tests stand apart: one starts a child through a folder link, and one calls
 * SetCrashCallback in this process.
 */
#include "common/crash_handler.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/folder_link.h"
#include "tests/support/test_files.h"

using testsupport::ChildOptions;
using testsupport::ChildProcess;
using testsupport::CopyBesideTest;

namespace {

// What one child run left behind: its exit code, its run time, one entry for each callback line,
// the names of the .dmp files in its folder and the text of filter.txt.
struct CrashRun {
  DWORD exitCode = 0;
  DWORD elapsedMs = 0;
  std::vector<std::string> callbacks;
  std::vector<std::wstring> dumps;
  std::string filterResult;
};

// Returns an empty list when no *.dmp file matches, because FindFirstFileW then fails; names come
// in the order the file system lists them.
std::vector<std::wstring> Dumps(const ScratchDir& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.Join(L"*.dmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Every option other than the working folder keeps its default.
ChildOptions InFolder(const std::wstring& folder) {
  ChildOptions options;
  options.workDir = folder;
  return options;
}

// Deletes callback.txt and filter.txt but keeps the dumps, so the repeat run in the same folder
// starts with fresh text files and still finds the first run's dump.
CrashRun Collect(const ScratchDir& dir, ChildProcess& child) {
  CrashRun run;
  // A bound for a child that hangs, not a verdict on its speed: seven
  // crashing children, each writing a dump, share a loaded machine.
  run.exitCode = child.Wait(150000);
  run.elapsedMs = child.elapsedMs();
  std::string text;
  if (ReadBytes(dir.Join(L"callback.txt"), text)) {
    // Only text that ends in a line feed counts as a line: "ABC\nDEF" yields just "ABC".
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      run.callbacks.push_back(text.substr(at, end - at));
    }
  }
  // Its result is not checked, so filterResult stays empty when the child wrote no filter.txt.
  ReadBytes(dir.Join(L"filter.txt"), run.filterResult);
  DeleteFileW(dir.Join(L"callback.txt").c_str());
  DeleteFileW(dir.Join(L"filter.txt").c_str());
  run.dumps = Dumps(dir);
  return run;
}

// Every crash with a callback takes five seconds, so the children run side
// by side, once for the whole suite.
enum Scenario {
  // Each enumerator indexes kScenarioArgs, s_dirs and s_runs, and kCount sizes all three arrays.
  kAccessViolation,
  // Runs in kAccessViolation's folder, so the scratch folder at this index is left unused.
  kAgain,
  kStackOverflow,
  kUncaughtCpp,
  // Its argument contains "nocallback", so the child never calls SetCrashCallback.
  kNoCallback,
  kCaughtCpp,
  kDuringExit,
  kCount
};
// The order must match the Scenario enumerators, because both are indexed by the same number.
const wchar_t* const kScenarioArgs[] = {L"access_violation",
                                        L"access_violation",
                                        L"stack_overflow",
                                        L"uncaught_cpp",
                                        L"access_violation_nocallback",
                                        L"caught_cpp",
                                        L"crash_during_exit"};

class CrashHandlerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dirs = new ScratchDir[kCount];
    s_runs = new CrashRun[kCount];
    // Only the first folder gets a config, and it turns on the [BugReport] file lines that the
    // first test searches for.
    WriteBytes(s_dirs[kAccessViolation].Join(L"LogConfig.ini"), "[BugReport]\nWriteToLogFile=T\n");
    std::unique_ptr<ChildProcess> children[kCount];
    for (int i = 0; i < kCount; ++i) {
      // The repeat run has to wait until the first crash has written its dump.
      if (i == kAgain) continue;
      children[i].reset(new ChildProcess(CopyBesideTest(L"crash_child.exe", s_dirs[i].path()),
                                         kScenarioArgs[i], InFolder(s_dirs[i].path())));
    }
    for (int i = 0; i < kCount; ++i) {
      // All children are already running, so waiting on them in turn takes about as long as the
      // slowest one.
      if (children[i]) s_runs[i] = Collect(s_dirs[i], *children[i]);
    }
    // The same crash again beside the first one's dump.
    const std::wstring& folder = s_dirs[kAccessViolation].path();
    ChildProcess again(CopyBesideTest(L"crash_child.exe", folder), kScenarioArgs[kAgain], InFolder(folder));
    s_runs[kAgain] = Collect(s_dirs[kAccessViolation], again);
  }
  static void TearDownTestSuite() {
    delete[] s_runs;
    delete[] s_dirs;
  }
  static ScratchDir* s_dirs;
  static CrashRun* s_runs;
};

ScratchDir* CrashHandlerTest::s_dirs = nullptr;
CrashRun* CrashHandlerTest::s_runs = nullptr;

// The dump is named by the address without leading zeros.
std::wstring DumpNameFor(const std::string& address) {
  // An address made only of zeros becomes "0". For example, "0040A1F0" becomes "40A1F0.dmp".
  size_t first = address.find_first_not_of('0');
  std::string digits = first == std::string::npos ? "0" : address.substr(first);
  return std::wstring(digits.begin(), digits.end()) + L".dmp";
}

std::wstring LowerHex(const std::string& address) {
  // Reuses the dump name, drops its four-character ".dmp" and lowercases the rest: "0040A1F0"
  // gives "40a1f0".
  std::wstring digits = DumpNameFor(address);
  digits.resize(digits.size() - 4);
  for (wchar_t& c : digits) c = wchar_t(towlower(c));
  return digits;
}

std::wstring LogText(const ScratchDir& dir) {
  WIN32_FIND_DATAW data;
  // Reads only the first match. When there is no log, it returns empty text, so the find in the
  // first test fails.
  HANDLE find = FindFirstFileW(dir.Join(L"Logs\\crash_child.exe*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return L"";
  FindClose(find);
  std::string bytes;
  ReadBytes(dir.Join(std::wstring(L"Logs\\") + data.cFileName), bytes);
  // The bytes are read as UTF-16 units, and an odd last byte is dropped.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

void ExpectOneReportedCrash(const CrashRun& run) {
  // STILL_ACTIVE is the code Windows reports for a process that has not ended.
  EXPECT_NE(run.exitCode, STILL_ACTIVE);
  // An assertion rather than an expectation, so callbacks[0] below always exists.
  ASSERT_EQ(run.callbacks.size(), 1u);
  // Full width on every target: 8 digits on x86, 16 on x64.
  EXPECT_TRUE(
      std::regex_match(run.callbacks[0], std::regex("[0-9A-F]{" + std::to_string(kAddressTextChars) + "}")))
      << run.callbacks[0];
  // The single dump has to be named after the address the callback received.
  ASSERT_EQ(run.dumps.size(), 1u);
  EXPECT_EQ(run.dumps[0], DumpNameFor(run.callbacks[0]));
  EXPECT_GE(run.elapsedMs, 4500u);  // the report gets its five seconds
}

TEST_F(CrashHandlerTest, AccessViolationGivesDumpAndCallbackDespiteAForeignFilter) {
  const CrashRun& run = s_runs[kAccessViolation];
  const ScratchDir& dir = s_dirs[kAccessViolation];
  // "null" means the child's own SetUnhandledExceptionFilter call got no earlier filter back.
  EXPECT_EQ(run.filterResult, "null");
  ExpectOneReportedCrash(run);
  EXPECT_EQ(run.exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
  ASSERT_EQ(run.dumps.size(), 1u);
  std::string dump;
  ASSERT_TRUE(ReadBytes(dir.Join(run.dumps[0]), dump));
  // "MDMP" is the signature at the start of a minidump file.
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  EXPECT_NE(LogText(dir).find(L"[BugReport][T][QuillrunQos]OnRequstReportData point=" +
                              LowerHex(run.callbacks[0]) + L"\n"),
            std::wstring::npos);
}

TEST_F(CrashHandlerTest, SecondCrashAtTheSameAddressKeepsTheFirstDump) {
  const CrashRun& first = s_runs[kAccessViolation];
  const CrashRun& again = s_runs[kAgain];
  ASSERT_EQ(first.callbacks.size(), 1u);
  ASSERT_EQ(again.callbacks.size(), 1u);
  EXPECT_EQ(again.callbacks[0], first.callbacks[0]);
  // The second crash has the same address and therefore the same dump name, so the folder still
  // holds exactly the first run's file list.
  EXPECT_EQ(again.dumps, first.dumps);
  EXPECT_EQ(again.exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
}

// Searching on after an overflow ends only the crashing thread under Wine:
// the child's waiting thread would keep it running.
TEST_F(CrashHandlerTest, StackOverflowIsReportedOnceAndEndsTheWholeProcess) {
  ExpectOneReportedCrash(s_runs[kStackOverflow]);
  EXPECT_EQ(s_runs[kStackOverflow].exitCode, DWORD(EXCEPTION_STACK_OVERFLOW));
}

TEST_F(CrashHandlerTest, UncaughtCppExceptionIsReportedLikeAFault) {
  ExpectOneReportedCrash(s_runs[kUncaughtCpp]);
  // The code comes from the crash handler's header, not from a Windows exception constant.
  EXPECT_EQ(s_runs[kUncaughtCpp].exitCode, kUncaughtCppExceptionCode);
}

// Static destructors run before the crash: the callback must still be there.
TEST_F(CrashHandlerTest, CrashDuringExitStillReachesTheCallback) {
  ExpectOneReportedCrash(s_runs[kDuringExit]);
  EXPECT_EQ(s_runs[kDuringExit].exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
}

TEST_F(CrashHandlerTest, WithoutCallbackTheProcessEndsAfterTheDump) {
  const CrashRun& run = s_runs[kNoCallback];
  EXPECT_EQ(run.exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
  // No callback.txt is written, so the list stays empty, yet a dump is still expected.
  EXPECT_TRUE(run.callbacks.empty());
  EXPECT_EQ(run.dumps.size(), 1u);
}

TEST_F(CrashHandlerTest, CaughtExceptionsReachNeitherDumpNorCallback) {
  const CrashRun& run = s_runs[kCaughtCpp];
  // A caught exception lets main return 0 normally.
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.callbacks.empty());
  EXPECT_TRUE(run.dumps.empty());
}

// Started through a link to its folder, the program writes no dump there:
// the folder beside the executable may be the player's, and a link in its
// place would have the dump written wherever it points.
TEST(CrashDumpFolderTest, NoDumpIntoAFolderReachedThroughALink) {
  ScratchDir dir;
  ScratchDir real;
  // The test is skipped, not failed, where the system cannot make folder links.
  if (!testsupport::MakeFolderLink(dir.Join(L"linked"), real.path())) GTEST_SKIP() << "no folder links here";
  CopyBesideTest(L"crash_child.exe", real.path());
  ChildProcess child(dir.Join(L"linked\\crash_child.exe"), L"access_violation_nocallback",
                     InFolder(real.path()));
  // The bound here is 60 s because only one child runs.
  EXPECT_EQ(child.Wait(60000), DWORD(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_TRUE(Dumps(real).empty());
  // Removes the link before the ScratchDir objects end.
  EXPECT_TRUE(testsupport::RemoveFolderLink(dir.Join(L"linked")));
}

TEST(CrashCallbackTest, SetCrashCallbackReturnsTheStoredCallback) {
  int calls = 0;
  // The returned reference is the stored copy, so calling it reaches the lambda and counts.
  const CrashCallback& stored = SetCrashCallback([&calls](const std::string&) { ++calls; });
  stored("00000000");
  EXPECT_EQ(calls, 1);
  // Storing nullptr leaves an empty callback, which the returned reference shows as false, and
  // leaves this test process with no callback stored.
  EXPECT_FALSE(SetCrashCallback(nullptr));
}

}  // namespace
