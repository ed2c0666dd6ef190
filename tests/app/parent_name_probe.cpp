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
#include "test_support.h"
#include "child_process.h"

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
