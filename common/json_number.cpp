// One parser behind the lenient integer reads; pure functions, any thread.
#include "common/json_number.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// ReadInteger picks the path by the value's kind: integers go through FitInteger, reals through
// FitReal, strings through LeadingDecimal and then FitInteger, or give 0. The three public readers
// only choose the target type. Under kClamp a value beyond the range takes its nearest end; under
// kWrap an integer keeps the low bits of a C conversion, and a real beyond the range gives 0. No
// path throws.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C library's decimal prefix rule (atoi, _atoi64), saturating at the ends
// of the signed 64-bit range instead of overflowing.
int64_t LeadingDecimal(const Json::Value& value) {
  const char* p = nullptr;
  const char* end = nullptr;
  // A value that holds no string gives 0.
  if (!value.getString(&p, &end) || p == nullptr) return 0;
  while (p != end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t magnitude = 0;
  // A negative number may reach one past kInt64Max, so "-9223372036854775808" still reads as the
  // minimum.
  const uint64_t limit = negative ? uint64_t(kInt64Max) + 1 : uint64_t(kInt64Max);
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = unsigned(*p - '0');
    // True exactly when magnitude * 10 + digit would pass the limit; the read then stops at the
    // limit, so "99999999999999999999" gives kInt64Max.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return int64_t(magnitude);
  // Negating 2^63 as int64_t would overflow, so that value maps straight to the minimum.
  return magnitude == uint64_t(kInt64Max) + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}

template <class Target, class Integer>
bool BelowRange(Integer v) {
  if constexpr (std::is_signed_v<Integer>) {
    // Any negative is below an unsigned target, so -1 clamps to 0 for uint64_t.
    return v < 0 && (std::is_unsigned_v<Target> || int64_t(v) < int64_t(std::numeric_limits<Target>::min()));
  } else {
    return false;
  }
}

template <class Target, class Integer>
bool AboveRange(Integer v) {
  if constexpr (std::is_signed_v<Integer>) {
    if (v < 0) return false;
  }
  // For int64_t, an unsigned 2^63 is above the range and clamps to kInt64Max.
  return uint64_t(v) > uint64_t(std::numeric_limits<Target>::max());
}

template <class Target, class Integer>
Target FitInteger(Integer v, JsonBeyondRange beyond) {
  if (beyond == JsonBeyondRange::kClamp) {
    if (BelowRange<Target>(v)) return std::numeric_limits<Target>::min();
    if (AboveRange<Target>(v)) return std::numeric_limits<Target>::max();
  }
  return static_cast<Target>(v);
}

template <class Target>
Target FitReal(double real, JsonBeyondRange beyond) {
  // NaN gives 0 under either rule.
  if (std::isnan(real)) return 0;
  // Every real above `below` and under `above` truncates into the range;
  // both ends are powers of two (or -1), so they are exact doubles.
  const double below = static_cast<double>(std::numeric_limits<Target>::min()) - 1.0;
  const double above = static_cast<double>(std::numeric_limits<Target>::max()) + 1.0;
  // For int32_t the bounds are -2147483649 and 2147483648: 2147483647.9 truncates to 2147483647,
  // while 2147483648.0 gives the maximum, or 0 under kWrap.
  if (real > below && real < above) return static_cast<Target>(real);
  if (beyond == JsonBeyondRange::kWrap) return 0;
  return real < 0 ? std::numeric_limits<Target>::min() : std::numeric_limits<Target>::max();
}

template <class Target>
Target ReadInteger(const Json::Value& value, JsonBeyondRange beyond, JsonText text) {
  switch (value.type()) {
    case Json::intValue:
      return FitInteger<Target>(value.asInt64(), beyond);
    case Json::uintValue:
      return FitInteger<Target>(value.asUInt64(), beyond);
    case Json::realValue:
      return FitReal<Target>(value.asDouble(), beyond);
    case Json::booleanValue:
      // A boolean gives 1 or 0 whatever the range rule.
      return value.asBool() ? 1 : 0;
    case Json::stringValue:
      return text == JsonText::kLeadingDigits ? FitInteger<Target>(LeadingDecimal(value), beyond) : 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t ReadJsonInt32(const Json::Value& value, JsonBeyondRange beyond, JsonText text) {
  return ReadInteger<int32_t>(value, beyond, text);
}

int64_t ReadJsonInt64(const Json::Value& value, JsonBeyondRange beyond, JsonText text) {
  return ReadInteger<int64_t>(value, beyond, text);
}

uint64_t ReadJsonUInt64(const Json::Value& value, JsonBeyondRange beyond, JsonText text) {
  return ReadInteger<uint64_t>(value, beyond, text);
}
