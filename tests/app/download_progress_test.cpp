// The download panel's figures: the display percent and the stall detector.
#include <gtest/gtest.h>

#include <cmath>

#include "app/download_ui_state.h"
#include "app/pebrix_engine.h"

namespace {

struct PercentCase {
  int32_t down_progress;
  int32_t step;
  double progress;
  double percent;
  const char* text;  // "%.0f"
  unsigned bar;      // truncated
};

// The percent for the case's engine figures, as the panel's text and bar show it.
void ExpectShownAs(const PercentCase& c) {
  const double p = DisplayPercent(c.step, c.progress, c.down_progress);
  EXPECT_NEAR(c.percent, p, 1e-9) << c.down_progress << "/" << c.step << "/" << c.progress;
  char text[32];
  snprintf(text, sizeof(text), "%.0f", p);
  EXPECT_STREQ(c.text, text) << c.down_progress << "/" << c.step << "/" << c.progress;
  EXPECT_EQ(c.bar, static_cast<unsigned>(p));
}

TEST(DisplayPercentTest, Table) {
  const PercentCase cases[] = {
      {90, kSessionStepDownloading, 50, 44, "44", 44},
      {90, kSessionStepInstalling, 50, 89, "89", 89},
      {90, kSessionStepDownloading, 60.8, 53.504, "54", 53},
      {90, kSessionStepInitializing, 100, 88, "88", 88},
      {90, kSessionStepInstalling, 0, 88, "88", 88},
      {90, kSessionStepInstalling, 100, 90, "90", 90},
      {90, 3, 37.5, 37.5, "38", 37},
      {100, kSessionStepDownloading, 100, 98, "98", 98},
      // Below 2 the download share is 0, never negative.
      {0, kSessionStepDownloading, 50, 0, "0", 0},
      {1, kSessionStepInstalling, 50, 1, "1", 1},
      {-5, kSessionStepDownloading, 100, 0, "0", 0},
  };
  for (const PercentCase& c : cases) ExpectShownAs(c);
}

// Whatever the engine sends, the percent shown and converted stays within
// 0..100: NaN and negative values show 0, values above 100 show 100, and a
// DownProgress above 100 cannot push the bar past its end.
TEST(DisplayPercentTest, EngineValuesOutOfRangeAreClamped) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  const PercentCase cases[] = {
      {90, kSessionStepDownloading, nan, 0, "0", 0},
      {90, kSessionStepDownloading, -5, 0, "0", 0},
      {90, kSessionStepDownloading, 250, 88, "88", 88},
      {90, kSessionStepDownloading, inf, 88, "88", 88},
      {90, kSessionStepInstalling, nan, 88, "88", 88},
      {90, kSessionStepInstalling, -1e300, 88, "88", 88},
      {90, kSessionStepInstalling, 1e300, 90, "90", 90},
      {90, 3, nan, 0, "0", 0},
      {90, 3, -inf, 0, "0", 0},
      {90, 3, 100.5, 100, "100", 100},
      {250, kSessionStepDownloading, 100, 100, "100", 100},
      {2147483647, kSessionStepInstalling, 50, 100, "100", 100},
  };
  for (const PercentCase& c : cases) ExpectShownAs(c);
  EXPECT_EQ(0.0, ClampPercent(nan));
  EXPECT_EQ(42.5, ClampPercent(42.5));
}

TEST(StallDetectorTest, StallsOnlyAfterMoreThanTenSeconds) {
  StallDetector detector;
  EXPECT_FALSE(detector.IsProgressStalled(44, 5000));
  EXPECT_FALSE(detector.IsProgressStalled(44, 15000));  // exactly 10,000 ms
  EXPECT_TRUE(detector.IsProgressStalled(44, 15001));   // 10,001 ms
  EXPECT_TRUE(detector.IsProgressStalled(44, 40000));
  // A new percent starts the timing again from its first record.
  EXPECT_FALSE(detector.IsProgressStalled(45, 40001));
  EXPECT_FALSE(detector.IsProgressStalled(45, 50001));
  EXPECT_TRUE(detector.IsProgressStalled(45, 50002));
}

TEST(StallDetectorTest, ZeroPercentNeverStalls) {
  StallDetector detector;
  for (DWORD tick = 1000; tick < 100000; tick += 7000) {
    EXPECT_FALSE(detector.IsProgressStalled(0, tick));
  }
}

TEST(StallDetectorTest, WrappedTickCountTimesAgain) {
  StallDetector detector;
  EXPECT_FALSE(detector.IsProgressStalled(10, 0xFFFFF000u));
  EXPECT_FALSE(detector.IsProgressStalled(10, 20000));  // wrapped below the start
  EXPECT_FALSE(detector.IsProgressStalled(10, 30000));
  EXPECT_TRUE(detector.IsProgressStalled(10, 30001));
}

TEST(StallDetectorTest, ResetForgetsTheTiming) {
  StallDetector detector;
  detector.IsProgressStalled(30, 1000);
  detector.Reset();
  EXPECT_EQ(0u, detector.tick());
  EXPECT_FALSE(detector.IsProgressStalled(30, 20000));
  EXPECT_FALSE(detector.IsProgressStalled(30, 30000));
}

}  // namespace
