// The start-up trace asked for through the environment: one line per step
// and figure, in the form the whole-program benchmark reads, with the
// steps' times growing. The variable is set before the trace's first use,
// which decides once whether it is on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/startup_trace.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> Lines(const std::wstring& path) {
  std::ifstream in(path.c_str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StartupTraceTest, WritesStepsAndFiguresToTheFileTheEnvironmentNames) {
  testsupport::ScratchDir dir;
  const std::wstring file = dir.Join(L"trace.txt");
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLRUN_STARTUP_TRACE", file.c_str()));
  ASSERT_TRUE(IsStartupTraceOn());
  EXPECT_TRUE(IsStartupTraceAskedFor());

  TraceStartupStep("mutex");
  Sleep(1);
  TraceStartupStep("first_paint");
  TraceMemoryFigure("decoded_images", 5000000000ull);

  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(3u, lines.size());
  char name[32] = {};
  double first = -1, second = -1;
  ASSERT_EQ(2, std::sscanf(lines[0].c_str(), "step %31s %lf", name, &first));
  EXPECT_STREQ("mutex", name);
  ASSERT_EQ(2, std::sscanf(lines[1].c_str(), "step %31s %lf", name, &second));
  EXPECT_STREQ("first_paint", name);
  // Milliseconds after the process started: positive and growing.
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
  EXPECT_EQ("memory decoded_images 5000000000", lines[2]);
  SetEnvironmentVariableW(L"QUILLRUN_STARTUP_TRACE", nullptr);
}

}  // namespace
