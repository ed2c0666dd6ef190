// Field converters of the message reflection; pure functions, any thread.
#include "bus/json_field.h"

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The C library's decimal prefix rule (atoi, _atoi64), saturating at the ends
// of the signed 64-bit range instead of overflowing.
int64_t LeadingDecimal(const Json::Value& value) {
  const char* p = nullptr;
  const char* end = nullptr;
  if (!value.getString(&p, &end) || p == nullptr) {
    return 0;
  }
  while (p != end && IsBlank(*p)) {
    ++p;
  }
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t(kInt64Max) + 1 : uint64_t(kInt64Max);
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = unsigned(*p - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) {
    return int64_t(magnitude);
  }
  return magnitude == uint64_t(kInt64Max) + 1 ? kInt64Min : -int64_t(magnitude);
}

int64_t TruncateReal(double real) {
  if (std::isnan(real)) {
    return 0;
  }
  if (real >= 9223372036854775808.0) {
    return kInt64Max;
  }
  if (real <= -9223372036854775808.0) {
    return kInt64Min;
  }
  return int64_t(real);  // truncates toward zero
}

// A JSON number's integer value on the signed 64-bit scale.
int64_t NumberAsInt64(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return value.asInt64();
    case Json::uintValue: {
      const uint64_t u = value.asUInt64();
      return u > uint64_t(kInt64Max) ? kInt64Max : int64_t(u);
    }
    case Json::realValue:
      return TruncateReal(value.asDouble());
    default:
      return 0;
  }
}

int32_t ClampToInt32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) {
    return std::numeric_limits<int32_t>::min();
  }
  if (v > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::max();
  }
  return int32_t(v);
}

int32_t ReadInt32(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
      return ClampToInt32(LeadingDecimal(value));
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return ClampToInt32(NumberAsInt64(value));
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    default:
      return 0;
  }
}

// Makes `member` something that can take appended elements.
void EnsureArrayOrNull(Json::Value& member) {
  if (!member.isNull() && !member.isArray()) {
    member = Json::Value();
  }
}

}  // namespace

void json_read_int(const Json::Value& value, int32_t& field) { field = ReadInt32(value); }

void json_read_uint64(const Json::Value& value, uint64_t& field) {
  switch (value.type()) {
    case Json::stringValue:
      field = uint64_t(LeadingDecimal(value));
      return;
    case Json::intValue:
      field = uint64_t(value.asInt64());
      return;
    case Json::uintValue:
      field = value.asUInt64();
      return;
    case Json::realValue: {
      const double real = value.asDouble();
      field = real >= 18446744073709551616.0 ? kUint64Max
              : real >= 0                    ? uint64_t(real)
                                             : uint64_t(TruncateReal(real));
      return;
    }
    case Json::booleanValue:
      field = value.asBool() ? 1 : 0;
      return;
    default:
      field = 0;
      return;
  }
}

void json_read_string(const Json::Value& value, std::string& field) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      field.assign(begin, end);
      return;
    }
    case Json::uintValue:
      field = std::to_string(value.asUInt64());
      return;
    case Json::intValue:
    case Json::realValue:
      field = std::to_string(NumberAsInt64(value));
      return;
    case Json::booleanValue:
      field = value.asBool() ? "1" : "0";
      return;
    default:
      field = "0";
      return;
  }
}

void json_read_int_array(const Json::Value& value, std::vector<int32_t>& field) {
  if (!value.isArray()) {
    return;
  }
  for (const Json::Value& element : value) {
    field.push_back(ReadInt32(element));
  }
}

bool json_read_u32_bits(const Json::Value& value, uint32_t& out) {
  switch (value.type()) {
    case Json::intValue:
      out = uint32_t(value.asInt64());
      return true;
    case Json::uintValue:
      out = uint32_t(value.asUInt64());
      return true;
    case Json::realValue:
      out = uint32_t(TruncateReal(value.asDouble()));
      return true;
    case Json::booleanValue:
      out = value.asBool() ? 1 : 0;
      return true;
    default:
      return false;
  }
}

void json_write_int(Json::Value& member, int32_t field) { member = Json::Value(Json::Int(field)); }

void json_write_uint64(Json::Value& member, uint64_t field) { member = Json::Value(Json::UInt64(field)); }

void json_write_string(Json::Value& member, const std::string& field) { member = Json::Value(field); }

void json_write_int_array(Json::Value& member, const std::vector<int32_t>& field) {
  if (!field.empty()) {
    EnsureArrayOrNull(member);
  }
  for (int32_t element : field) {
    member.append(Json::Value(Json::Int(element)));
  }
}
