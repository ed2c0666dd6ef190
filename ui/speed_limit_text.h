// The speed-limit dialog's text rules: what the edit may hold and the number
// it stands for. The unit is the engine's speed-limit unit; 0 means no limit.
#pragma once

#include <cstdint>
#include <string>

// The largest limit the edit accepts.
constexpr int32_t kMaxSpeedLimit = 10240;

// Drops every character that is not a digit and a '0' at the very start of
// the input, and caps the value at kMaxSpeedLimit. Returns whether the output
// differs from the input. The output is cleared first.
bool NormalizeSpeedLimitText(const std::wstring& input, std::wstring& output);

// The value of the leading decimal digits of text (0 when there are none),
// saturated at INT32_MAX instead of wrapping.
int32_t SpeedLimitTextValue(const std::wstring& text);
