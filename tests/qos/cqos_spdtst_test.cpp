// The speed test's statistics and score, which no start-up path reaches.
#include <gtest/gtest.h>

#include "cqos/cqos_internal.h"

namespace {

// Each factor is checked at points on its pieces and past its end. Rtt 75 gives 0.95 and 2001
// gives 0; lost 61 gives 0, as does stddev 501.
TEST(CqosSpeedTest, FactorsArePiecewiseLinear) {
  struct Case {
    double (*factor)(uint16_t);
    uint16_t x;
    double expected;
  } cases[] = {
      {cqos_rtt_factor, 0, 1},       {cqos_rtt_factor, 50, 1},        {cqos_rtt_factor, 75, 0.95},
      {cqos_rtt_factor, 300, 0.8},   {cqos_rtt_factor, 650, 0.65},    {cqos_rtt_factor, 1500, 0.25},
      {cqos_rtt_factor, 2001, 0},    {cqos_stddev_factor, 10, 1},     {cqos_stddev_factor, 20, 0.9},
      {cqos_stddev_factor, 65, 0.7}, {cqos_stddev_factor, 400, 0.25}, {cqos_stddev_factor, 501, 0},
      {cqos_lost_factor, 0, 1},      {cqos_lost_factor, 2, 0.9},      {cqos_lost_factor, 6, 0.85},
      {cqos_lost_factor, 20, 0.65},  {cqos_lost_factor, 45, 0.25},    {cqos_lost_factor, 61, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.expected, c.factor(c.x), 1e-9) << c.x;
}

TEST(CqosSpeedTest, StatisticsCountLostAndInvalidProbes) {
  cqos_spd_sample probes[5] = {};
  probes[0] = {1, {}, 100, CQOS_PROBE_ANSWERED};
  probes[1] = {2, {}, 200, CQOS_PROBE_ANSWERED};
  probes[2] = {3, {}, 0, CQOS_PROBE_LOST};
  probes[3] = {4, {}, 7000, CQOS_PROBE_ANSWERED};  // beyond 6 s: invalid
  // The lost probe counts toward LostRate but not toward Rtt. The invalid 7000 ms probe enters the
  // mean as 3000.
  probes[4] = {5, {}, 300, CQOS_PROBE_ANSWERED};
  cqos_connd_state record{};
  record.probes = probes;
  QOSSpdData spd{};
  ASSERT_EQ(0, cqos_calc_spd_stat(&record, 5, &spd));
  EXPECT_EQ(900, spd.Rtt);      // (100 + 200 + 3000 + 300) / 4
  EXPECT_EQ(20, spd.LostRate);  // 1 of 5
  // 10000 + 40000 + 9000000 + 90000 = 9140000, and 9140000 / 4 - 810000 = 1475000, whose square
  // root of about 1214.5 is cut to 1214.
  EXPECT_EQ(1214, spd.StdDev);  // sqrt(9140000 / 4 - 900^2), truncated
  // A count of 1 takes only probes[0]: a mean of 100 and no spread. A count of 0 gives -1.
  EXPECT_EQ(0, cqos_calc_spd_stat(&record, 1, &spd));
  EXPECT_EQ(100, spd.Rtt);
  EXPECT_EQ(0, spd.StdDev);
  EXPECT_EQ(-1, cqos_calc_spd_stat(&record, 0, &spd));
  probes[0].rtt_ms = -5;
  EXPECT_EQ(-1, cqos_calc_spd_stat(&record, 1, &spd));  // no valid probe
}

TEST(CqosSpeedTest, ScoreMultipliesTheFactors) {
  // The first three fields are rtt, stddev and lost, as the case at 462 shows: 300 gives 0.8, 20
  // gives 0.9 and 6 gives 0.85.
  EXPECT_EQ(100, cqos_score({20, 5, 0, 0}));
  EXPECT_EQ(61, cqos_score({300, 20, 6, 0}));  // 0.9 * 0.8 * 0.85 * 100 = 61.2
  // An rtt of 2500 is past the end of the rtt factor, which is then 0, so the product is 0.
  EXPECT_EQ(0, cqos_score({2500, 0, 0, 0}));
}

TEST(CqosSpeedTest, ElapsedBorrowsASecond) {
  // The end comes first: 11.2 s minus 9.7 s borrows a second, giving 1.5 s, that is 1500 ms. 999
  // µs rounds down to 0 ms, and a start 1000 µs later than the end gives -1.
  EXPECT_EQ(1500, cqos_elapsed_ms({11, 200000}, {9, 700000}));
  EXPECT_EQ(0, cqos_elapsed_ms({5, 999}, {5, 0}));
  EXPECT_EQ(-1, cqos_elapsed_ms({5, 0}, {5, 1000}));
}

}  // namespace
