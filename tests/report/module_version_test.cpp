// File versions from version resources (the test carries one: version.rc).
#include "report/module_version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "common/scoped_handle.h"

namespace {

// The test binary's own resource gives 1.2.3.4. The outputs start at 9 so the check can see that
// they were overwritten.
TEST(ModuleVersion, ReadsTheVersionResourceOrLeavesTheOutputs) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  uint16_t major = 9, minor = 9, build = 9, revision = 9;
  ASSERT_TRUE(GetModuleFileVersion(self, &major, &minor, &build, &revision));
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 2);
  EXPECT_EQ(build, 3);
  EXPECT_EQ(revision, 4);

  const wchar_t* plain = L"no_version.txt";
  // An empty file in the working directory has no version resource. The call gives false and
  // leaves every output at 7.
  const ScopedHandle created(CreateFileW(plain, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  uint16_t untouched[4] = {7, 7, 7, 7};
  EXPECT_FALSE(GetModuleFileVersion(plain, &untouched[0], &untouched[1], &untouched[2], &untouched[3]));
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(untouched[3], 7);
}

}  // namespace
