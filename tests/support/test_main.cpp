// The main of every test program. On x64 it first reserves the free address
// space below 4 GB and fills what is left free in the heaps' low segments, so
// that the heap blocks, thread stacks and mappings the test makes afterwards
// lie above 4 GB: a pointer cut to 32 bits somewhere then points nowhere and
// fails loudly instead of passing by luck. (Only the main thread's stack and
// what was allocated before main stay below.)
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace {

#if defined(_WIN64)
void ReserveLowAddressSpace() {
  constexpr uintptr_t kLimit = uintptr_t(1) << 32;
  constexpr uintptr_t kGranularity = 0x10000;
  uintptr_t address = kGranularity;
  MEMORY_BASIC_INFORMATION info;
  while (address < kLimit && VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info))) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.BaseAddress);
    uintptr_t end = base + info.RegionSize;
    if (end > kLimit) end = kLimit;
    if (info.State == MEM_FREE) {
      const uintptr_t start = (base + kGranularity - 1) & ~(kGranularity - 1);
      if (end > start) {
        VirtualAlloc(reinterpret_cast<void*>(start), end - start, MEM_RESERVE, PAGE_NOACCESS);
      }
    }
    if (end <= address) break;
    address = end;
  }
}

bool IsBelow4G(const void* block) { return reinterpret_cast<uintptr_t>(block) < (uintptr_t(1) << 32); }

// Blocks kept for the whole run: with the low segments full, every later
// block of the heap comes from a new segment above 4 GB.
void FillLowHeapSegments(HANDLE heap) {
  for (SIZE_T size = 0x10000; size >= 16; size /= 4) {
    for (int i = 0; i < 100000; ++i) {
      void* block = HeapAlloc(heap, 0, size);
      if (!block) break;
      if (!IsBelow4G(block)) {
        HeapFree(heap, 0, block);
        break;
      }
    }
  }
}

void MoveAllocationsAbove4G() {
  ReserveLowAddressSpace();
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i) FillLowHeapSegments(heaps[i]);
}
#else
void MoveAllocationsAbove4G() {}
#endif

}  // namespace

int main(int argc, char** argv) {
  MoveAllocationsAbove4G();
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  // A filter that matches nothing (a renamed case) would otherwise pass.
  if (run.test_to_run_count() == 0 && !testing::GTEST_FLAG(list_tests)) {
    std::fprintf(stderr, "no test case ran: the filter matches none\n");
    return 1;
  }
  // A program that skipped a case and failed none says so by its exit code,
  // which ctest counts as skipped (a failure still ends with 1).
  if (result == 0 && run.skipped_test_count() > 0) return QUILLRUN_SKIP_EXIT_CODE;
  return result;
}
