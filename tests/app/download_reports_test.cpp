// The download stage's data reports: action, int_list and the exact
// ext_content text of each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/download_reports.h"

namespace {

// finished_size is set beyond 32 bits (5,000,000,000) to prove it is written as a 64-bit number.
// progress 61.75 truncates to 61 in int_list.
DownloadFigures Figures() {
  DownloadFigures figures;
  figures.speed = 512.5;
  figures.progress = 61.75;
  figures.finished_size = 5000000000ull;
  figures.action = 3;
  return figures;
}

// Event reports write finished_size, progress and speed in key order with a trailing newline.
// Doubles keep a decimal point, so 0 shows as 0.0. int_list and subaction stay empty.
TEST(DownloadReportsTest, EventReports) {
  auto start = MakeDownloadEventReport("start_download", Json::Value(), DownloadFigures());
  EXPECT_EQ("start_download", start->action);
  EXPECT_EQ("{\"finished_size\":0,\"progress\":0.0,\"speed\":0.0}\n", start->ext_content);
  EXPECT_TRUE(start->int_list.empty());
  EXPECT_EQ("", start->subaction);

  auto cancel = MakeDownloadEventReport("cancel_download", Json::Value(), Figures());
  EXPECT_EQ("{\"finished_size\":5000000000,\"progress\":61.75,\"speed\":512.5}\n", cancel->ext_content);

  // The wide error text is converted to UTF-8, and its quotes are escaped inside error_msg.
  auto failed = MakeDownloadFailedReport(L"下载失败 \"x\"", Figures());
  EXPECT_EQ("download_failed", failed->action);
  EXPECT_EQ(
      "{\"error_msg\":\"下载失败 "
      "\\\"x\\\"\",\"finished_size\":5000000000,\"progress\":61.75,\"speed\":512.5}\n",
      failed->ext_content);
}

TEST(DownloadReportsTest, CrashReport) {
  auto crash = MakeCrashReport(Figures());
  EXPECT_EQ("end_download", crash->action);
  // Element 0 carries figures.action (3) and element 11 the truncated progress (61). The other
  // entries are expected verbatim.
  EXPECT_EQ((std::vector<int32_t>{3, 1, 2, 7830009, 0, 0, 0, 0, 0, 0, 0, 61, 0}), crash->int_list);
  EXPECT_EQ("", crash->ext_content);
}

TEST(DownloadReportsTest, EngineFigures) {
  const char* data =
      "{\"action\":1,\"target_branch_id\":2,\"result\":5,\"error_code\":4321,\"avg_download_speed\":100.9,"
      "\"max_download_speed\":true,\"duration\":\"12\",\"download_duration\":9,\"sync_mode\":false,\"zone_"
      "id\":8,"
      "\"error_msg\":\"net down\",\"init_time\":1700000000,\"local_version\":\"1.0\","
      "\"target_version_id\":1125912791875585}";
  auto report = MakeEngineFiguresReport(data, Figures());
  ASSERT_TRUE(report);
  EXPECT_EQ("end_download", report->action);
  // The JSON fields map in order to action, target_branch_id, result, error_code, the average
  // speed truncated (100.9 to 100), the max speed (true to 1), duration (the string "12" to 0),
  // download_duration, sync_mode (false to 0) and zone_id. After these come a 0, the progress 61
  // and a final 0.
  EXPECT_EQ((std::vector<int32_t>{1, 2, 5, 4321, 100, 1, 0, 9, 0, 8, 0, 61, 0}), report->int_list);
  EXPECT_EQ(
      "{\"error_msg\":\"net down\",\"init_time\":1700000000,\"local_version\":\"1.0\",\"target_version\":"
      "\"1.2.3.4\"}\n",
      report->ext_content);
}

// The engine's percent goes into every report within 0..100, as a number
// JSON can carry and as an integer that never overflowed on the way.
TEST(DownloadReportsTest, PercentOutOfRangeIsClamped) {
  struct Case {
    double progress;
    const char* text;   // "progress" in "ext_content"
    int32_t truncated;  // in "int_list"
  };
  // NaN and negative values become 0, while 1e12 and infinity become 100. An in-range 99.75 keeps
  // its fraction in the text and truncates to 99 in int_list.
  const Case cases[] = {
      {std::nan(""), "0.0", 0}, {-3.5, "0.0", 0},     {1e12, "100.0", 100},
      {HUGE_VAL, "100.0", 100}, {99.75, "99.75", 99},
  };
  for (const Case& c : cases) {
    DownloadFigures figures;
    figures.progress = c.progress;
    auto cancel = MakeDownloadEventReport("cancel_download", Json::Value(), figures);
    EXPECT_EQ(std::string("{\"finished_size\":0,\"progress\":") + c.text + ",\"speed\":0.0}\n",
              cancel->ext_content)
        << c.progress;
    // Index 11 is the progress slot in both the crash form and the engine-figures form.
    EXPECT_EQ(c.truncated, MakeCrashReport(figures)->int_list[11]) << c.progress;
    // "{}" is an object, so a report is still made, with every engine field absent.
    auto end = MakeEngineFiguresReport("{}", figures);
    ASSERT_TRUE(end);
    EXPECT_EQ(c.truncated, end->int_list[11]) << c.progress;
  }
}

// Without a "result" of its own the report says 0, whatever the session's
// last result was: the stage keeps none for it.
TEST(DownloadReportsTest, EngineFiguresOfNullFallBackToResultZero) {
  auto report = MakeEngineFiguresReport("null", Figures());
  ASSERT_TRUE(report);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 61, 0}), report->int_list);
  EXPECT_EQ("{\"error_msg\":\"\",\"init_time\":null,\"local_version\":null,\"target_version\":\"0.0.0.0\"}\n",
            report->ext_content);
}

TEST(DownloadReportsTest, TargetVersionPartsLowestFirst) {
  auto report = MakeEngineFiguresReport("{\"target_version_id\":65538}", DownloadFigures());
  ASSERT_TRUE(report);
  EXPECT_NE(std::string::npos, report->ext_content.find("\"target_version\":\"2.1.0.0\""));
}

TEST(DownloadReportsTest, NoReportForTextThatIsNoObject) {
  // Empty text, invalid JSON, an array, a number and a string each yield a null report.
  for (const char* data : {"", "not json", "[1,2]", "5", "\"text\""}) {
    EXPECT_FALSE(MakeEngineFiguresReport(data, Figures())) << data;
  }
}

TEST(DownloadReportsTest, ErrorMsgCutAt128BytesOnACharacterBoundary) {
  const std::string ascii(200, 'a');
  auto report = MakeEngineFiguresReport(("{\"error_msg\":\"" + ascii + "\"}").c_str(), Figures());
  ASSERT_TRUE(report);
  EXPECT_NE(std::string::npos, report->ext_content.find("\"error_msg\":\"" + std::string(128, 'a') + "\""));

  // 127 ASCII bytes, then a 3-byte character that would straddle byte 128.
  const std::string mixed = std::string(127, 'b') + "错" + "c";
  // 127 bytes plus the 3-byte character makes 130, which is over 128, so the whole character is
  // dropped. With a limit of 130 it fits exactly and only "c" is cut.
  EXPECT_EQ(std::string(127, 'b'), CutUtf8(mixed, 128));
  EXPECT_EQ(std::string(127, 'b') + "错", CutUtf8(mixed, 130));
  EXPECT_EQ("short", CutUtf8("short", 128));
}

}  // namespace
