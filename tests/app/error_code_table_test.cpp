// "error_code.json": the language member, the order names are read in, and
// the failure texts built from the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/error_code_table.h"
#include "app/ui_language.h"
#include "common/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

Logger g_log("StageBaseLog");

struct TableCase {
  const char* name;
  const char* json;  // null: no file
  ErrorCodeTable expected;
};

class ErrorCodeTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(ErrorCodeTableTest, LoadsTheLanguageMember) {
  const TableCase& c = GetParam();
  testsupport::ScratchDir dir;
  const std::wstring path = dir.Join(L"error_code.json");
  if (c.json) {
    ASSERT_TRUE(testsupport::WriteTextFile(path, c.json));
  }
  EXPECT_EQ(c.expected, LoadErrorCodeTable(path, L"zh_CN", g_log));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ErrorCodeTableTest,
    ::testing::Values(
        TableCase{"missing", nullptr, {}}, TableCase{"empty", "", {}}, TableCase{"not_json", "{oops", {}},
        TableCase{"other_language", R"({"en_US":{"1":"one"}})", {}},
        TableCase{"plain",
                  R"({"en_US":{"1":"one"},"zh_CN":{"12":"十二","3":"three"}})",
                  {{3, "three"}, {12, "十二"}}},
        // Names in byte order: 5, 7, abc; abc ends the loading after 5 and 7.
        TableCase{
            "stops_at_name", R"({"zh_CN":{"abc":"x","7":"seven","5":"five"}})", {{5, "five"}, {7, "seven"}}},
        // "#1" sorts before the digits and ends the loading at once.
        TableCase{"stops_first", R"({"zh_CN":{"#1":"x","2":"two"}})", {}},
        // -1 wraps as strtoul does; trailing text after the digits is ignored.
        TableCase{
            "minus_one", R"({"zh_CN":{"-1":"minus","8x":"eight"}})", {{4294967295u, "minus"}, {8, "eight"}}},
        TableCase{"too_big", R"({"zh_CN":{"1":"one","4294967296":"big","9":"nine"}})", {{1, "one"}}},
        // Empty texts count as missing; booleans as their words; others empty.
        TableCase{
            "kinds", R"({"zh_CN":{"1":"","2":true,"3":false,"4":5,"5":null}})", {{2, "true"}, {3, "false"}}},
        TableCase{"comments", "// note\n{\"zh_CN\":{\"6\":\"six\"}}", {{6, "six"}}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(ErrorMessageTest, TableTextOrDefault) {
  const ErrorCodeTable table = {{12, "网络错误"}, {4294967295u, "unknown"}};
  testsupport::LogCapture log;
  EXPECT_EQ(L"网络错误(12, 2).", GetErrorMessage(table, 12, 2, g_log));
  EXPECT_EQ(L"unknown(4294967295, 4).", GetErrorMessage(table, static_cast<uint32_t>(-1), 4, g_log));
  EXPECT_FALSE(log.Contains(L"error msg empty, use default msg!"));
  // A code without a text reads in the UI language, with the code appended.
  EXPECT_EQ(GetLanguageText(L"TIPS_DOWNLOAD_FAILED_CODE") + L"(13, 2).",
            GetErrorMessage(table, 13, 2, g_log));
  EXPECT_TRUE(log.Contains(L"error msg empty, use default msg!"));
  // A failure of the network says so after the code.
  const ErrorCodeTable network = {{30003, "connection lost"}};
  EXPECT_EQ(L"connection lost(30003, 2). " + GetLanguageText(L"TIPS_CHECK_NETWORK"),
            GetErrorMessage(network, 30003, 2, g_log));
}

// Sized before it is read: a file over the bound gives the empty table
// (the default texts), even when it holds the very text asked for.
TEST(ErrorCodeTableSizeTest, FileOverTheBoundGivesTheEmptyTable) {
  const std::string entry = R"({"zh_CN":{"12":"twelve"}})";
  struct Case {
    size_t bytes;
    bool loaded;
  } cases[] = {{kMaxErrorCodeFileBytes, true}, {kMaxErrorCodeFileBytes + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    testsupport::ScratchDir dir;
    const std::wstring path = dir.Join(L"error_code.json");
    ASSERT_TRUE(testsupport::WriteTextFile(path, entry + std::string(c.bytes - entry.size(), ' ')));
    testsupport::LogCapture log;
    const ErrorCodeTable table = LoadErrorCodeTable(path, L"zh_CN", g_log);
    const ErrorCodeTable expected = c.loaded ? ErrorCodeTable{{12, "twelve"}} : ErrorCodeTable();
    EXPECT_EQ(expected, table);
    EXPECT_EQ(!c.loaded, log.Contains(L"error_code.json is larger than 1048576 bytes"));
  }
}

TEST(ErrorMessageTest, LongTextIsCutTo259) {
  const ErrorCodeTable table = {{1, std::string(400, 'x')}};
  const std::wstring message = GetErrorMessage(table, 1, 1, g_log);
  EXPECT_EQ(259u, message.size());
  EXPECT_EQ(std::wstring(259, L'x'), message);
}

}  // namespace
