// Readers for replies of the platform's services. Every reply is untrusted:
// these check each value's kind and never throw (jsoncpp's own accessors
// throw on a wrong kind), whatever shape the reply has.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

// The member `key` of an object, or null when `value` is no object or lacks it.
const Json::Value* FindMember(const Json::Value& value, const char* key);

// Whether the value is null, an empty object or an empty array.
bool IsNullOrEmpty(const Json::Value& value);

// A string as it is, true or false as "true" or "false", anything else empty.
std::string ReadReplyText(const Json::Value& value);

// A number truncated toward zero and clamped to 32 bits, true 1, false 0,
// anything else (strings included) 0.
int32_t ReadReplyInt(const Json::Value& value);

// A non-negative number truncated toward zero (clamped at 2^64 - 1), true 1;
// negative numbers, strings and other kinds 0.
uint64_t ReadReplySize(const Json::Value& value);
