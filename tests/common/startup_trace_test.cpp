// The start-up trace is written only in debug mode and only into the
// program's own log: a file named by the environment, as earlier builds
// took it, is never touched. The child logs two trace lines beside a
// "LogConfig.ini" that sends every level to the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace {

// The text after "[StartupTrace]" of each trace line in the child's logs.
std::vector<std::string> TraceLines(const ScratchDir& dir) {
  std::vector<std::string> lines;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(dir.Join(L"Logs\\*.log").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return lines;
  do {
    std::string bytes;
    ReadBytes(dir.Join(L"Logs\\") + data.cFileName, bytes);
    std::string narrow;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) narrow.push_back(bytes[at]);  // the lines are ASCII
    // The logger's name and the trace's own mark both read "[StartupTrace]".
    const std::string mark = "[StartupTrace]";
    for (size_t at = 0, end; (end = narrow.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = narrow.substr(at, end - at);
      const size_t found = line.rfind(mark);
      if (found != std::string::npos) lines.push_back(line.substr(found + mark.size()));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return lines;
}

TEST(StartupTraceTest, OnlyDebugModeTracesAndOnlyIntoTheLog) {
  ScratchDir elsewhere;
  const std::wstring named = elsewhere.Join(L"trace.txt");
  ASSERT_TRUE(WriteBytes(named, "keep"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLRUN_STARTUP_TRACE", named.c_str()));
  for (const bool debugMode : {true, false}) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.Join(L"LogConfig.ini"), "[Default]\nWriteToLogFile=ETVDWC\n"));
    if (debugMode) {
      ASSERT_TRUE(WriteBytes(dir.Join(L"debug.ini"), "[UI]\n"));
    }
    EXPECT_EQ(testsupport::RunChildCopy(L"log_child.exe", dir.path(), L"trace"), 0u);

    const std::vector<std::string> lines = TraceLines(dir);
    if (!debugMode) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    ASSERT_EQ(2u, lines.size());
    char name[32] = {};
    double ms = -1;
    // In the form the whole-program benchmark reads: milliseconds after the
    // process started.
    ASSERT_EQ(2, std::sscanf(lines[0].c_str(), "step %31s %lf", name, &ms)) << lines[0];
    EXPECT_STREQ("mutex", name);
    EXPECT_GT(ms, 0);
    EXPECT_EQ("memory decoded_images 5000000000", lines[1]);
  }
  std::string bytes;
  ASSERT_TRUE(ReadBytes(named, bytes));
  EXPECT_EQ("keep", bytes);
  SetEnvironmentVariableW(L"QUILLRUN_STARTUP_TRACE", nullptr);
}

}  // namespace
