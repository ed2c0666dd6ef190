// Lenient reads of a JSON value as an integer, for text that other programs
// write (service replies, the engine's figures, bus peers): they check the
// value's kind and never throw. Every reader gives an integer as it is, a
// real truncated toward zero, true 1, false 0, and null, arrays and objects
// 0; the caller picks what numbers beyond the range and strings give.
#pragma once

#include <json/json.h>

#include <cstdint>

// What a number outside the target's range gives.
enum class JsonBeyondRange {
  kClamp,  // the nearest end of the range
  kWrap,   // an integer its low bits, as a C conversion keeps them; a real 0
};

// What a string gives.
enum class JsonText {
  kZero,
  // Leading blanks, an optional sign and the digits up to the first other
  // character, as the C library's atoi reads them (0 without digits), taken
  // as a signed 64-bit number (its ends where the digits go beyond).
  kLeadingDigits,
};

int32_t ReadJsonInt32(const Json::Value& value, JsonBeyondRange beyond, JsonText text = JsonText::kZero);
int64_t ReadJsonInt64(const Json::Value& value, JsonBeyondRange beyond, JsonText text = JsonText::kZero);
uint64_t ReadJsonUInt64(const Json::Value& value, JsonBeyondRange beyond, JsonText text = JsonText::kZero);
