// Kind-checked reads of reply values; any thread.
#include "report/json_reply.h"

#include <cstring>
#include <limits>

const Json::Value* FindMember(const Json::Value& value, const char* key) {
  if (!value.isObject()) return nullptr;
  return value.find(key, key + strlen(key));
}

bool IsNullOrEmpty(const Json::Value& value) {
  if (value.isNull()) return true;
  return (value.isObject() || value.isArray()) && value.empty();
}

std::string ReadReplyText(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return "";
}

int32_t ReadReplyInt(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    case Json::intValue: {
      const int64_t v = value.asInt64();
      if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(v);
    }
    case Json::uintValue: {
      const uint64_t v = value.asUInt64();
      if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
      }
      return static_cast<int32_t>(v);
    }
    case Json::realValue: {
      const double v = value.asDouble();
      if (!(v == v)) return 0;  // NaN
      if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
      if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(v);
    }
    default:
      return 0;
  }
}

uint64_t ReadReplySize(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    case Json::intValue: {
      const int64_t v = value.asInt64();
      return v < 0 ? 0 : static_cast<uint64_t>(v);
    }
    case Json::uintValue:
      return value.asUInt64();
    case Json::realValue: {
      const double v = value.asDouble();
      if (!(v > 0)) return 0;  // negative, zero or NaN
      if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
      return static_cast<uint64_t>(v);
    }
    default:
      return 0;
  }
}
