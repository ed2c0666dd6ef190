// Prints the name of its parent process as GetParentProcessName finds it.
// "spawn" starts this same executable with "report" and prints what that
// child printed, so a test that copies the probe under a chosen name sees
// that name come back.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/parent_process.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/text_convert.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "spawn") == 0) {
    std::printf("%s", testsupport::RunAndCapture(GetExePath(), L"report").c_str());
    return 0;
  }
  Logger logger("Probe");
  std::string name;
  WideToUtf8String(GetParentProcessName(logger), name);
  std::printf("[%s]", name.c_str());
  return 0;
}
