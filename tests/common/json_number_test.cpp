// The lenient integer reads: every kind of value under both range rules, and
// strings read for their leading digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/json_number.h"

namespace {

constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// Each row holds one value and the four results expected from it. For example, 5000000000 wraps to
// 705032704 (5000000000 − 4294967296), and the largest UInt64 wraps to −1 because all its bits are
// set.
TEST(JsonNumberTest, EveryKindUnderBothRules) {
  const struct Case {
    Json::Value value;
    int32_t int32Clamp;
    int32_t int32Wrap;
    // Doubles truncate toward zero (100.9 to 100, −3.5 to −3), but under both rules a negative one
    // reads as 0 for uint64.
    uint64_t uint64Clamp;
    // Out-of-range doubles give 0 under kWrap (3e9 for int32, 1e30 for uint64), while kClamp gives
    // the limit.
    uint64_t uint64Wrap;
  } cases[] = {
      {Json::Value(42), 42, 42, 42, 42},
      {Json::Value(-7), -7, -7, 0, uint64_t(-7)},
      {Json::Value(Json::Int64(5000000000LL)), kI32Max, int32_t(705032704), 5000000000u, 5000000000u},
      {Json::Value(Json::Int64(-5000000000LL)), kI32Min, int32_t(-705032704), 0, uint64_t(-5000000000LL)},
      {Json::Value(Json::UInt64(kU64Max)), kI32Max, -1, kU64Max, kU64Max},
      {Json::Value(100.9), 100, 100, 100, 100},
      {Json::Value(-3.5), -3, -3, 0, 0},
      {Json::Value(-0.5), 0, 0, 0, 0},
      {Json::Value(3e9), kI32Max, 0, 3000000000u, 3000000000u},
      {Json::Value(-3e9), kI32Min, 0, 0, 0},
      {Json::Value(1e30), kI32Max, 0, kU64Max, 0},
      {Json::Value(std::nan("")), 0, 0, 0, 0},
      {Json::Value(true), 1, 1, 1, 1},
      {Json::Value(false), 0, 0, 0, 0},
      {Json::Value("12"), 0, 0, 0, 0},
      {Json::Value(), 0, 0, 0, 0},
      {Json::Value(Json::arrayValue), 0, 0, 0, 0},
      {Json::Value(Json::objectValue), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Prints the failing row's value, because the loop itself names no row.
    SCOPED_TRACE(c.value.toStyledString());
    EXPECT_EQ(c.int32Clamp, ReadJsonInt32(c.value, JsonBeyondRange::kClamp));
    EXPECT_EQ(c.int32Wrap, ReadJsonInt32(c.value, JsonBeyondRange::kWrap));
    EXPECT_EQ(c.uint64Clamp, ReadJsonUInt64(c.value, JsonBeyondRange::kClamp));
    EXPECT_EQ(c.uint64Wrap, ReadJsonUInt64(c.value, JsonBeyondRange::kWrap));
  }
}

// With kLeadingDigits, a string reads as its optional spaces, sign and digits; "abc" and "" give
// 0, and longer digit runs clamp to the int64 limits first.
TEST(JsonNumberTest, StringsReadForTheirLeadingDigits) {
  const struct Case {
    const char* text;
    int64_t int64;
    int32_t int32Clamp;
  } cases[] = {
      {"  -12ab", -12, -12},
      {"+7", 7, 7},
      {"abc", 0, 0},
      {"", 0, 0},
      {"99999999999999999999", std::numeric_limits<int64_t>::max(), kI32Max},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min(), kI32Min},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Json::Value value(c.text);
    EXPECT_EQ(c.int64, ReadJsonInt64(value, JsonBeyondRange::kClamp, JsonText::kLeadingDigits));
    // The int32 read clamps again, from the int64 limits down to kI32Min and kI32Max.
    EXPECT_EQ(c.int32Clamp, ReadJsonInt32(value, JsonBeyondRange::kClamp, JsonText::kLeadingDigits));
  }
}

}  // namespace
