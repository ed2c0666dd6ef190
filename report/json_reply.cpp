// Kind-checked reads of reply values; any thread.
#include "report/json_reply.h"

#include <cstring>

// Non-objects return before find, which jsoncpp reserves for objects.
const Json::Value* FindMember(const Json::Value& value, const char* key) {
  if (!value.isObject()) return nullptr;
  return value.find(key, key + strlen(key));
}

// Strings, numbers and booleans, even "", 0 or false, count as present.
bool IsNullOrEmpty(const Json::Value& value) {
  if (value.isNull()) return true;
  return (value.isObject() || value.isArray()) && value.empty();
}

// Numbers give empty text here.
std::string ReadReplyText(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return "";
}
