// Field converters of the message reflection; pure functions, any thread.
#include "bus/json_field.h"

#include "common/json_number.h"

namespace {

int32_t ReadInt32(const Json::Value& value) {
  return ReadJsonInt32(value, JsonBeyondRange::kClamp, JsonText::kLeadingDigits);
}

// Non-negative numbers keep their value on the unsigned scale; the rest
// (negative numbers, text) are read on the signed scale and stored as the
// bit pattern.
uint64_t ReadUInt64Bits(const Json::Value& value) {
  const bool unsignedScale =
      value.type() == Json::uintValue || (value.type() == Json::realValue && value.asDouble() >= 0);
  if (unsignedScale) return ReadJsonUInt64(value, JsonBeyondRange::kClamp);
  return uint64_t(ReadJsonInt64(value, JsonBeyondRange::kClamp, JsonText::kLeadingDigits));
}

// Makes `member` something that can take appended elements.
void EnsureArrayOrNull(Json::Value& member) {
  if (!member.isNull() && !member.isArray()) {
    member = Json::Value();
  }
}

}  // namespace

void json_read_int(const Json::Value& value, int32_t& field) { field = ReadInt32(value); }

void json_read_uint64(const Json::Value& value, uint64_t& field) { field = ReadUInt64Bits(value); }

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
      field = std::to_string(ReadJsonInt64(value, JsonBeyondRange::kClamp));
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
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      // The low 32 bits of the number on the signed scale (unsigned integers
      // on their own).
      out =
          uint32_t(value.type() == Json::uintValue ? value.asUInt64()
                                                   : uint64_t(ReadJsonInt64(value, JsonBeyondRange::kClamp)));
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
