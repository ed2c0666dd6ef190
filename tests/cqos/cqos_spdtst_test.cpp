// The speed test's statistics and score, which no start-up path reaches.
#include <gtest/gtest.h>

#include <string>

#include "cqos/cqos_internal.h"
#include "standins/qos_server/qos_server_standin.h"

namespace {

// Each case feeds one measurement to one factor and checks the value it maps to, from 1 at the low
// end down to 0 past the last bound. For example, rtt 2001 and stddev 501 both give 0.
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
  // The factors return doubles, so each is compared within 1e-9 rather than exactly; the streamed
  // x names the failing case.
  for (const Case& c : cases) EXPECT_NEAR(c.expected, c.factor(c.x), 1e-9) << c.x;
}

// Five probes: three plain answers, one lost, and one whose 7000 ms answer lies past the valid
// range.
TEST(CqosSpeedTest, StatisticsCountLostAndInvalidProbes) {
  cqos_spd_sample probes[5] = {};
  probes[0] = {1, {}, 100, CQOS_PROBE_ANSWERED};
  probes[1] = {2, {}, 200, CQOS_PROBE_ANSWERED};
  probes[2] = {3, {}, 0, CQOS_PROBE_LOST};
  probes[3] = {4, {}, 7000, CQOS_PROBE_ANSWERED};  // beyond 6 s: invalid
  probes[4] = {5, {}, 300, CQOS_PROBE_ANSWERED};
  cqos_connd_state record{};
  record.probes = probes;
  QOSSpdData spd{};
  ASSERT_EQ(0, cqos_calc_spd_stat(&record, 5, &spd));
  // The lost probe is left out of the mean, and the invalid one counts as 3000 ms. Four values
  // remain: 3600 / 4 = 900.
  EXPECT_EQ(900, spd.Rtt);      // (100 + 200 + 3000 + 300) / 4
  // The lost rate is a percentage of all probes passed in, lost ones included: 1 of 5 gives 20.
  EXPECT_EQ(20, spd.LostRate);  // 1 of 5
  // The deviation uses the same four values: 100² + 200² + 3000² + 300² = 9140000.
  EXPECT_EQ(1214, spd.StdDev);  // sqrt(9140000 / 4 - 900^2), truncated
  // A count of 1 reads only probes[0], so the mean is its 100 ms and the deviation is 0.
  EXPECT_EQ(0, cqos_calc_spd_stat(&record, 1, &spd));
  EXPECT_EQ(100, spd.Rtt);
  EXPECT_EQ(0, spd.StdDev);
  // A count of zero gives no statistic and returns -1.
  EXPECT_EQ(-1, cqos_calc_spd_stat(&record, 0, &spd));
  // A negative round trip is not a valid sample. With only this probe counted, nothing valid
  // remains and the call fails.
  probes[0].rtt_ms = -5;
  EXPECT_EQ(-1, cqos_calc_spd_stat(&record, 1, &spd));  // no valid probe
}

// The fields are given as Rtt, StdDev, LostRate. Each factor is taken from its field, the factors
// are multiplied, and the product is scaled to 100 and truncated.
TEST(CqosSpeedTest, ScoreMultipliesTheFactors) {
  EXPECT_EQ(100, cqos_score({20, 5, 0, 0}));
  EXPECT_EQ(61, cqos_score({300, 20, 6, 0}));  // 0.9 * 0.8 * 0.85 * 100 = 61.2
  // An rtt of 2500 is past the rtt factor's last bound, so that factor is 0 and the whole score is
  // 0.
  EXPECT_EQ(0, cqos_score({2500, 0, 0, 0}));
}

// The arguments are end then start, each as seconds and microseconds. In 11.2 s − 9.7 s the
// microseconds go negative, so one second is borrowed: 1200000 − 700000 = 500000 µs, plus 1 s,
// gives 1500 ms.
TEST(CqosSpeedTest, ElapsedBorrowsASecond) {
  EXPECT_EQ(1500, cqos_elapsed_ms({11, 200000}, {9, 700000}));
  // Partial milliseconds are dropped: 999 µs gives 0.
  EXPECT_EQ(0, cqos_elapsed_ms({5, 999}, {5, 0}));
  // An end 1 ms before the start gives -1, so the result is signed.
  EXPECT_EQ(-1, cqos_elapsed_ms({5, 0}, {5, 1000}));
  // An unset start, or a peer's clock, lies too far away for 32 bits.
  EXPECT_EQ(INT32_MAX, cqos_elapsed_ms({1780000000, 0}, {0, 0}));
  // A span too large to fit is clamped to the int32 limits in either direction.
  EXPECT_EQ(INT32_MIN, cqos_elapsed_ms({INT32_MIN, 0}, {INT32_MAX, 999999}));
}

// No start-up path runs the probes; a caller that sets a record to the
// speed-test state with probes gets them sent, answered, and the statistic
// sent along with the quality request.
TEST(CqosSpeedTest, ProbesThenAsksWithTheStatistic) {
  QosServerConfig config;
  config.lifetime_ms = 20000;
  QosServerStandin server(config);
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(0, sock_startup(2, 0));
  cqos_handle h{};
  ASSERT_EQ(0, cqos_create_protohandle(&h));
  cqos_spd_sample probes[3] = {};
  cqos_connd_state state{};
  cqos_connd_result result{};
  state.sock = sock_open(("udp://127.0.0.1:" + std::to_string(server.port())).c_str(), 0);
  ASSERT_GE(state.sock, 0);
  // Starting in the speed-test state makes the exchange probe before it asks for quality.
  state.state = CQOS_STATE_SPDTST;
  state.probes = probes;
  h.server_count = 1;
  h.states = &state;
  h.results = &result;
  h.max_sock = state.sock;
  // The count matches the three-slot probes array, which the exchange fills.
  h.probe_count = 3;
  h.requested_flags = QOS_RESFLAG_SCORE | QOS_RESFLAG_GAMESVR_LIST;
  h.spdtst_start_tick = GetTickCount();

  const DWORD start = GetTickCount();
  cqos_run_exchange(&h);
  // The whole exchange must finish in under 2 s of ticks against a local server.
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(CQOS_STATE_DONE, state.state);
  for (const cqos_spd_sample& probe : probes) {
    EXPECT_EQ(CQOS_PROBE_ANSWERED, probe.status);
    EXPECT_GE(probe.rtt_ms, 0);
    EXPECT_LT(probe.rtt_ms, 1000);
  }
  EXPECT_EQ(0, state.spd.LostRate);
  EXPECT_EQ(QOS_RESFLAG_SCORE | QOS_RESFLAG_GAMESVR_LIST, result.flags);
  EXPECT_EQ(90, result.score);  // the server's score, not the computed one
  EXPECT_EQ(2, result.game_count);

  std::vector<QosRequestSeen> seen = server.requests();
  // The server saw three probes and then exactly one quality request, in that order.
  ASSERT_EQ(4u, seen.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(QOS_SPDTST_REQ, seen[i].cmd);
  EXPECT_EQ(QOS_GET_REQ, seen[3].cmd);
  EXPECT_EQ(QOS_RESFLAG_SCORE | QOS_RESFLAG_GAMESVR_LIST, seen[3].flags);
  EXPECT_EQ(1, seen[3].spd_flag);  // the statistic travels with the request
  sock_close(state.sock);
  free(h.protohandle);
  sock_cleanup();
}

}  // namespace
