// The crash report's fields, with the crash text escaped inside its JSON.
#include <gtest/gtest.h>

#include <json/json.h>

#include "app/crash_report.h"
#include "common/json_text.h"

// The given text goes under the single key crash_info in ext_content, with fixed action and
// subaction strings. game_id stays 0 and uid stays empty.
TEST(CrashReport, CarriesTheAddressAsCrashInfo) {
  auto report = MakeCrashReport("0040ABCD");
  EXPECT_EQ(report->action, "crash");
  EXPECT_EQ(report->subaction, "main_process_crash");
  EXPECT_EQ(report->ext_content, "{\"crash_info\":\"0040ABCD\"}");
  EXPECT_EQ(report->game_id, 0u);
  EXPECT_TRUE(report->uid.empty());
}

// The quote, backslash, newline, brace and 0x01 byte must all be escaped, so that ext_content
// parses back to a one-member object holding the exact original text.
TEST(CrashReport, TextWithQuotesAndControlsStaysOneJsonString) {
  const std::string text = "a\"b\\c\n}\x01";
  auto report = MakeCrashReport(text);
  Json::Value ext;
  ASSERT_TRUE(json_parse_text(report->ext_content.c_str(), ext));
  ASSERT_TRUE(ext.isObject());
  EXPECT_EQ(ext.size(), 1u);
  EXPECT_EQ(ext["crash_info"].asString(), text);
}
