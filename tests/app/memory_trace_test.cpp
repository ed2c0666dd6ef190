// The memory trace's worker walks heaps while other threads run: only heaps
// nobody can destroy meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/memory_trace.h"

namespace {

bool Holds(const std::vector<HANDLE>& heaps, HANDLE heap) {
  return std::find(heaps.begin(), heaps.end(), heap) != heaps.end();
}

TEST(MemoryTraceTest, WalksOnlyHeapsThatLiveAsLongAsTheProcess) {
  // A heap of a module's own, as the engine or a system library makes one
  // and may destroy while the trace runs.
  const HANDLE own = HeapCreate(0, 0, 0);
  ASSERT_NE(nullptr, own);
  const std::vector<HANDLE> heaps = HeapsToTrace();
  HeapDestroy(own);
  EXPECT_TRUE(Holds(heaps, GetProcessHeap()));
  EXPECT_FALSE(Holds(heaps, own));
  EXPECT_LE(heaps.size(), 2u) << "the process heap and the C runtime's";
}

}  // namespace
