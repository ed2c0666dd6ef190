// Prints the name of its parent process as GetParentProcessName finds it.
// "spawn" starts this same executable with "report" and prints what that
// child printed, so a test that copies the probe under a chosen name sees
// that name come back. "match-nested N" prints the promote id found in a
// fixed name by a pattern nested N groups deep: a pattern that overflows the
// stack ends this process, not the test's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/parent_process.h"
#include "app/promote_id.h"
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
  if (argc > 2 && std::strcmp(argv[1], "match-nested") == 0) {
    std::wstring pattern;
    const long levels = std::strtol(argv[2], nullptr, 10);
    for (long i = 0; i < levels; ++i) pattern += L"(?:";
    pattern += L"_([a-z0-9]+)$" + std::wstring(static_cast<size_t>(levels), L')');
    std::string id;
    WideToUtf8String(MatchPromoteId(L"Morvessa_setup_X7Q2", pattern, logger), id);
    std::printf("[%s]", id.c_str());
    return 0;
  }
  std::string name;
  WideToUtf8String(GetParentProcessName(logger), name);
  std::printf("[%s]", name.c_str());
  return 0;
}
