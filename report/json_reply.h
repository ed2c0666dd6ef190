// Readers for replies of the platform's services. Every reply is untrusted:
// these check each value's kind and never throw (jsoncpp's own accessors
// throw on a wrong kind), whatever shape the reply has.
#pragma once

#include <json/json.h>

#include <string>

// The member `key` of an object, or null when `value` is no object or lacks it.
const Json::Value* FindMember(const Json::Value& value, const char* key);

// Whether the value is null, an empty object or an empty array.
bool IsNullOrEmpty(const Json::Value& value);

// A string as it is, true or false as "true" or "false", anything else empty.
// (Numbers: common/json_number.h, clamped.)
std::string ReadReplyText(const Json::Value& value);
