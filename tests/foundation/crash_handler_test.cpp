/*
 * Each scenario runs a copy of crash_child.exe in a fresh scratch folder, then gathers what it
 * left there into a CrashRun. The gathered items are the lines of callback.txt, the contents of
 * filter.txt, the *.dmp file names, and the first Logs\crash_child.exe*.log file read as UTF-16.
 * ExpectOneReportedCrash holds the checks shared by the reported-crash scenarios. The last test
 * calls SetCrashCallback inside the test process instead.
 */
#include "common/crash_handler.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "tests/foundation/child_process.h"
#include "tests/foundation/scratch_dir.h"

namespace {

// One child run as RunCrashChild gathered it: one callbacks entry per line of callback.txt, and
// dump file names without their folder.
struct CrashRun {
  DWORD exitCode = 0;
  DWORD elapsedMs = 0;
  std::vector<std::string> callbacks;
  std::vector<std::wstring> dumps;
  std::string filterResult;
};

// Returns bare file names from the find data, and an empty list when no dump exists.
std::vector<std::wstring> Dumps(const ScratchDir& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.File(L"*.dmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

CrashRun RunCrashChild(const ScratchDir& dir, const wchar_t* scenario) {
  CrashRun run;
  // The first test runs twice in one folder, so stale lines from the earlier run must not be
  // counted again.
  DeleteFileW(dir.File(L"callback.txt").c_str());
  DWORD start = GetTickCount();
  run.exitCode = RunChildCopy(L"crash_child.exe", dir.path(), scenario, 60000);
  run.elapsedMs = GetTickCount() - start;
  std::string text;
  if (ReadBytes(dir.File(L"callback.txt"), text)) {
    // Only text ending in '\n' counts: "00A1B2C3\n" gives one entry, and a last piece without a
    // newline is dropped.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      run.callbacks.push_back(text.substr(at, end - at));
    }
  }
  // When filter.txt is missing, ReadBytes leaves filterResult untouched, so it stays empty;
  // deleting the file keeps it from reaching the next run.
  ReadBytes(dir.File(L"filter.txt"), run.filterResult);
  DeleteFileW(dir.File(L"filter.txt").c_str());
  run.dumps = Dumps(dir);
  return run;
}

// The dump is named by the address without leading zeros.
std::wstring DumpNameFor(const std::string& address) {
  size_t first = address.find_first_not_of('0');
  // "0040A1B0" gives "40A1B0"; an address made only of zeros keeps a single "0".
  std::string digits = first == std::string::npos ? "0" : address.substr(first);
  return std::wstring(digits.begin(), digits.end()) + L".dmp";
}

std::wstring LowerHex(const std::string& address) {
  std::wstring digits = DumpNameFor(address);
  // Cuts the 4 characters of ".dmp" and lowercases the rest, so "0040A1B0" becomes "40a1b0", the
  // form the log line uses.
  digits.resize(digits.size() - 4);
  for (wchar_t& c : digits) c = wchar_t(towlower(c));
  return digits;
}

std::wstring LogText(const ScratchDir& dir) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.File(L"Logs\\crash_child.exe*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return L"";
  FindClose(find);
  std::string bytes;
  ReadBytes(dir.File(std::wstring(L"Logs\\") + data.cFileName), bytes);
  // The bytes are taken as UTF-16, two per wchar_t, and an odd last byte is dropped; with no log
  // file the result is empty.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

void ExpectOneReportedCrash(const CrashRun& run) {
  // STILL_ACTIVE would mean Wait killed the child after its 60 seconds instead of the child
  // ending.
  EXPECT_NE(run.exitCode, STILL_ACTIVE);
  ASSERT_EQ(run.callbacks.size(), 1u);
  // The callback gets the address as exactly 8 uppercase hex digits.
  EXPECT_TRUE(std::regex_match(run.callbacks[0], std::regex("[0-9A-F]{8}"))) << run.callbacks[0];
  ASSERT_EQ(run.dumps.size(), 1u);
  EXPECT_EQ(run.dumps[0], DumpNameFor(run.callbacks[0]));
  EXPECT_GE(run.elapsedMs, 4500u);  // the report gets its five seconds
}

TEST(CrashHandlerTest, AccessViolationGivesDumpAndCallbackDespiteAForeignFilter) {
  ScratchDir dir;
  // Turning on WriteToLogFile is what makes the child write the log that LogText reads below.
  ASSERT_TRUE(WriteBytes(dir.File(L"LogConfig.ini"), "[BugReport]\nWriteToLogFile=T\n"));
  CrashRun run = RunCrashChild(dir, L"access_violation");
  EXPECT_EQ(run.filterResult, "null");
  ExpectOneReportedCrash(run);
  EXPECT_EQ(run.exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
  std::string dump;
  ASSERT_TRUE(ReadBytes(dir.File(run.dumps[0]), dump));
  // A minidump file starts with the "MDMP" signature.
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  EXPECT_NE(LogText(dir).find(L"[BugReport][T][QuillrunQos]OnRequstReportData point=" +
                              LowerHex(run.callbacks[0]) + L"\n"),
            std::wstring::npos);

  // Same address in a second run: the first dump stays, no second one.
  CrashRun again = RunCrashChild(dir, L"access_violation");
  ASSERT_EQ(again.callbacks.size(), 1u);
  EXPECT_EQ(again.callbacks[0], run.callbacks[0]);
  EXPECT_EQ(again.dumps, run.dumps);
  std::string kept;
  ASSERT_TRUE(ReadBytes(dir.File(run.dumps[0]), kept));
  EXPECT_EQ(kept, dump);
}

// Wine ends an overflowed process with an exit code of its own; the process
// ending is what counts.
TEST(CrashHandlerTest, StackOverflowIsReportedOnce) {
  ScratchDir dir;
  CrashRun run = RunCrashChild(dir, L"stack_overflow");
  ExpectOneReportedCrash(run);
}

TEST(CrashHandlerTest, UncaughtCppExceptionIsReportedLikeAFault) {
  ScratchDir dir;
  CrashRun run = RunCrashChild(dir, L"uncaught_cpp");
  ExpectOneReportedCrash(run);
  EXPECT_EQ(run.exitCode, kUncaughtCppExceptionCode);
}

TEST(CrashHandlerTest, WithoutCallbackTheProcessEndsRightAfterTheDump) {
  ScratchDir dir;
  CrashRun run = RunCrashChild(dir, L"access_violation_nocallback");
  EXPECT_EQ(run.exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_TRUE(run.callbacks.empty());
  EXPECT_EQ(run.dumps.size(), 1u);
  // This is the counterpart of the 4500 ms lower bound in ExpectOneReportedCrash: with no
  // callback, that wait does not happen.
  EXPECT_LT(run.elapsedMs, 4500u);
}

TEST(CrashHandlerTest, CaughtExceptionsReachNeitherDumpNorCallback) {
  ScratchDir dir;
  CrashRun run = RunCrashChild(dir, L"caught_cpp");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.callbacks.empty());
  EXPECT_TRUE(run.dumps.empty());
}

TEST(CrashHandlerTest, SetCrashCallbackReturnsTheStoredCallback) {
  int calls = 0;
  // The returned reference is the stored callback itself, so calling it reaches the lambda.
  const CrashCallback& stored = SetCrashCallback([&calls](const std::string&) { ++calls; });
  stored("00000000");
  EXPECT_EQ(calls, 1);
  // Storing nullptr leaves an empty callback, which tests false.
  EXPECT_FALSE(SetCrashCallback(nullptr));
}

}  // namespace
