// The stand-in engine's manifest reader: a repository must not be able to
// write outside the download folder.
#include <gtest/gtest.h>

#include "standins/pebrix/repo_manifest.h"

namespace {

// A manifest text and whether ParseManifest should accept it.
struct ManifestCase {
  const char* text;
  bool accepted;
};

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

// A file line has five tab-separated fields; the second is a size and the fourth a URL. The fifth
// field is a relative path. It is rejected when it climbs with "..", is absolute or has a drive,
// uses backslash "..", contains an empty segment, or is missing. An empty fourth field is rejected
// too.
TEST_P(ManifestTest, AcceptsOnlyRelativePathsInside) {
  standin::RepoManifest manifest;
  EXPECT_EQ(GetParam().accepted, standin::ParseManifest(GetParam().text, manifest)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Paths, ManifestTest,
                         ::testing::Values(ManifestCase{"file\t1\tab\t/r/f/a\ta/b.bin\n", true},
                                           ManifestCase{
                                               "# comment\r\nkey=1\r\nfile\t0\tab\t/r/f/e\te.txt\r\n", true},
                                           ManifestCase{"file\t1\tab\t/r/f/a\t../a.bin\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\ta/../../b\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\t/etc/x\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\tC:/x\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\ta\\..\\b\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\ta//b\n", false},
                                           ManifestCase{"file\t1\tab\t/r/f/a\n", false},
                                           ManifestCase{"file\t1\tab\t\ta\n", false}));

TEST(ManifestValuesTest, KeyValuesAndFaultsOverlay) {
  standin::RepoManifest manifest;
  ASSERT_TRUE(standin::ParseManifest(
      "fail_at_percent = 40\nfail_error_code=9\nfile\t3\tab\t/r/x\tx\nfile\t4\tcd\t/r/y\ty\n", manifest));
  // TotalSize adds the second fields, 3 + 4.
  EXPECT_EQ(7u, manifest.TotalSize());
  ASSERT_EQ(2u, manifest.files.size());
  EXPECT_EQ("/r/y", manifest.files[1].url);
  standin::FaultPlan plan;
  plan.Apply(manifest.values);
  EXPECT_EQ(40, plan.fail_at_percent);
  EXPECT_EQ(9, plan.fail_error_code);
  // A key missing from the manifest keeps its default of -1.
  EXPECT_EQ(-1, plan.crash_at_percent);
  // A second Apply sets more keys on the same plan. A create_session value sets both the override
  // flag and the result.
  plan.Apply(standin::ParseKeyValues("create_session=-1\nset_work_path=fail\n"));
  EXPECT_TRUE(plan.create_session_override);
  EXPECT_EQ(-1, plan.create_session_result);
  EXPECT_TRUE(plan.set_work_path_fails);
}

}  // namespace
