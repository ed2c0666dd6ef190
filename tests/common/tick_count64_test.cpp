// The 64-bit tick count made from the 32-bit one on XP: every wrap is counted.
#include "common/tick_count64.h"

#include <gtest/gtest.h>

namespace {

TEST(TickCount64, ExtendsTheCountAcrossWraps) {
  const struct {
    uint64_t last;
    uint32_t now;
    uint64_t expected;
  } cases[] = {
      {0, 5, 5},
      {5, 5, 5},
      {0xFFFFFFF0u, 0x10, 0x100000010ull},
      {0x100000010ull, 0x20, 0x100000020ull},
      {0x1FFFFFFFFull, 0, 0x200000000ull},
      {0x2FFFFFFFFull, 0xFFFFFFFFu, 0x2FFFFFFFFull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, NextTickCount64(c.last, c.now)) << std::hex << c.last << " then " << c.now;
  }
}

}  // namespace
