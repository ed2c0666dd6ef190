// The exchange's waits run on the monotonic tick, across its wrap, and
// never on the wall clock that a time sync may step.
#include <gtest/gtest.h>

#include "cqos/cqos_internal.h"

namespace {

uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }

TEST(CqosClock, AnswerWaitFollowsTheTickAcrossItsWrap) {
  struct Case {
    const char* what;
    uint32_t sent;
    uint32_t now;
    bool timed_out;
  } cases[] = {
      {"just sent", 1000, 1000, false},
      {"3,000 ms is still within the wait", 1000, 4000, false},
      {"3,001 ms is past it", 1000, 4001, true},
      {"sent before the wrap, 300 ms later", 0xFFFFFF00u, 0x0000002Cu, false},
      {"sent before the wrap, 3,001 ms later", 0xFFFFFF00u, 0x00000AB9u, true},
  };
  for (const Case& c : cases) {
    cqos_connd_state record{};
    cqos_connd_result result{};
    cqos_handle h{};
    h.tick_source = &FakeTick;
    h.server_count = 1;
    h.states = &record;
    h.results = &result;
    record.state = CQOS_STATE_WAITING;
    record.send_tick = c.sent;
    g_fakeTick = c.now;
    cqos_read_clocks(&h);
    cqos_check_timeout(&h);
    EXPECT_EQ(c.timed_out ? CQOS_STATE_DONE : CQOS_STATE_WAITING, record.state) << c.what;
    EXPECT_EQ(c.timed_out, (result.flags & CQOS_RESULT_TIMED_OUT) != 0) << c.what;
  }
}

}  // namespace
