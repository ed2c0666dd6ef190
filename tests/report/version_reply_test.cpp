// The repository sizes a version reply adds up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "report/version_reply.h"

namespace {

// A reply whose "cos_repo_files" (a JSON text inside the JSON) lists
// repositories with the given sizes.
std::string ReplyWithRepositories(const std::string& repositories) {
  // The repository list is built as JSON text and then nested as a string value.
  std::string files = "{\"version\":{\"repositories\":[" + repositories + "]}}";
  std::string quoted;
  for (char c : files) {
    // Only quotes are escaped, since the built text holds no backslashes.
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return "{\"result\":{\"error_code\":0},\"version_info\":{\"game_id\":7,\"branch_id\":1,"
         "\"version_id\":\"1.0\",\"cos_repo_files\":\"" +
         quoted + "\"}}";
}

// Sums stop at UINT64_MAX instead of wrapping. 2^63 + 2^63 would wrap to 0 but reads as the
// largest value, and (2^64 - 2) + 1 reaches it exactly. A missing size adds 0.
TEST(VersionReply, RepositorySizesAddUpWithoutWrapping) {
  struct Case {
    const char* what;
    std::string repositories;
    uint64_t total;
    uint64_t uncompressed;
  } cases[] = {
      {"two small",
       "{\"repository_size\":10,\"repository_uncompress_size\":20},"
       "{\"repository_size\":5,\"repository_uncompress_size\":7}",
       15, 27},
      {"largest and two",
       "{\"repository_size\":18446744073709551615,\"repository_uncompress_size\":18446744073709551615},"
       "{\"repository_size\":2,\"repository_uncompress_size\":2}",
       UINT64_MAX, UINT64_MAX},
      {"two halves and one",
       "{\"repository_size\":9223372036854775808},{\"repository_size\":9223372036854775808},"
       "{\"repository_size\":1}",
       UINT64_MAX, 0},
      {"sum exactly the largest", "{\"repository_size\":18446744073709551614},{\"repository_size\":1}",
       UINT64_MAX, 0},
      {"a size past the range reads as the largest, then one more",
       "{\"repository_uncompress_size\":1e30},{\"repository_uncompress_size\":1}", 0, UINT64_MAX},
  };
  for (const Case& c : cases) {
    const VersionReply reply = ReadVersionReply(ReplyWithRepositories(c.repositories));
    // A reply with error_code 0 and version info reads as an update.
    ASSERT_TRUE(reply.update) << c.what;
    EXPECT_EQ(reply.total_size, c.total) << c.what;
    EXPECT_EQ(reply.total_uncompress_size, c.uncompressed) << c.what;
  }
}

}  // namespace
