// The download stage's inbox: a new progress record takes the place of a
// waiting one only when it tells the same, only newer; a record of another
// session, action or step waits behind it.
#include <gtest/gtest.h>

#include <vector>

#include "app/engine_event_queue.h"
#include "common/logger.h"

namespace {

SessionProgress Record(int32_t action, int32_t step, double progress) {
  SessionProgress record{};
  record.action = action;
  record.step = step;
  record.progress = progress;
  return record;
}

struct Added {
  uint32_t generation;
  int32_t action;
  int32_t step;
};

// What waits in the queue, oldest first, as (generation, action, step, progress).
struct Waiting {
  uint32_t generation;
  int32_t action;
  int32_t step;
  double progress;
  bool operator==(const Waiting& other) const {
    return generation == other.generation && action == other.action && step == other.step &&
           progress == other.progress;
  }
};

std::ostream& operator<<(std::ostream& out, const Waiting& w) {
  return out << "{" << w.generation << "," << w.action << "," << w.step << "," << w.progress << "}";
}

TEST(EngineEventQueueTest, ProgressMergesOnlyIntoARecordThatTellsTheSame) {
  Logger log("EngineEventQueueTest");
  struct Case {
    const char* what;
    std::vector<Added> added;
    std::vector<Waiting> expected;
  };
  // Each added record's progress is its position (1, 2, ...).
  const Case cases[] = {
      {"same session, action and step: the latest stands", {{1, 0, 2}, {1, 0, 2}, {1, 0, 2}}, {{1, 0, 2, 3}}},
      {"a late record of a replaced session keeps the current one",
       {{2, 0, 2}, {1, 0, 2}},
       {{2, 0, 2, 1}, {1, 0, 2, 2}}},
      {"another action keeps the move to installing", {{1, 0, 3}, {1, 5, 3}}, {{1, 0, 3, 1}, {1, 5, 3, 2}}},
      {"another step keeps the one before", {{1, 0, 2}, {1, 0, 3}, {1, 0, 3}}, {{1, 0, 2, 1}, {1, 0, 3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineEventQueue queue(log);
    queue.SetWake([] { return true; });
    double position = 0;
    for (const Added& a : c.added) queue.AddProgress(a.generation, Record(a.action, a.step, ++position));
    std::vector<Waiting> waiting;
    EngineEvent event;
    while (queue.Take(event)) {
      ASSERT_EQ(EngineEvent::kProgress, event.kind);
      waiting.push_back(
          {event.generation, event.progress->action, event.progress->step, event.progress->progress});
    }
    EXPECT_EQ(c.expected, waiting);
  }
}

}  // namespace
