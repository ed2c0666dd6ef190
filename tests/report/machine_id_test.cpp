// The machine id: the MD5 of the first adapter address, cached once found.
#include "report/machine_id.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const char kMacId[] = "7598b725a578ee13656d280b6520f326";  // MD5 of "001A2B3C4D5E"

TEST(MachineId, IsTheMd5OfTheFirstAdapterAddressAndAnAllZeroAddressIsRetried) {
  int queries = 0;
  std::vector<uint8_t> next = {0, 0, 0, 0, 0, 0};
  SetAdapterAddressSourceForTest([&](std::vector<uint8_t>& address) {
    ++queries;
    address = next;
    return true;
  });
  ResetMacIdCacheForTest();
  EXPECT_EQ(GetMacId(), "");
  EXPECT_EQ(GetMacId(), "");
  EXPECT_EQ(queries, 2);
  next = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(GetMacId(), kMacId);
  EXPECT_EQ(GetMacId(), kMacId);
  EXPECT_EQ(queries, 3);  // cached once found
  SetAdapterAddressSourceForTest([](std::vector<uint8_t>&) { return false; });
  ResetMacIdCacheForTest();
  EXPECT_EQ(GetMacId(), "");
  SetAdapterAddressSourceForTest(nullptr);
  ResetMacIdCacheForTest();
}

TEST(MachineId, TheLookupOnAWorkerLeavesTheIdCachedForTheNextCaller) {
  int queries = 0;
  SetAdapterAddressSourceForTest([&](std::vector<uint8_t>& address) {
    ++queries;  // under the cache's lock: one caller at a time
    address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    return true;
  });
  ResetMacIdCacheForTest();
  ScopedHandle worker = StartMacIdLookup();
  ASSERT_TRUE(worker.is_valid());
  // Whichever comes first finds the id; the other takes it from the cache.
  EXPECT_EQ(GetMacId(), kMacId);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker.get(), INFINITE));
  EXPECT_EQ(GetMacId(), kMacId);
  EXPECT_EQ(queries, 1);
  SetAdapterAddressSourceForTest(nullptr);
  ResetMacIdCacheForTest();
}

}  // namespace
