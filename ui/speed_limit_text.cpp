// Speed-limit text rules of the main window's speed dialog. Any thread.
#include "ui/speed_limit_text.h"

#include <limits>

int32_t SpeedLimitTextValue(const std::wstring& text) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int32_t value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    const int32_t digit = c - L'0';
    // Checked before multiplying: at 214748364, a digit 8 exceeds (2147483647-8)/10 and saturates,
    // while a 7 still gives exactly INT32_MAX.
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

bool NormalizeSpeedLimitText(const std::wstring& input, std::wstring& output) {
  output.clear();
  bool changed = false;
  for (size_t i = 0; i < input.size(); ++i) {
    const wchar_t c = input[i];
    // Only index 0 drops a '0', so "007" becomes "07" and "x0" keeps its "0".
    if (c < L'0' || c > L'9' || (i == 0 && c == L'0')) {
      changed = true;
      continue;
    }
    output.push_back(c);
  }
  // For example "99999" becomes "10240" and reports a change.
  if (!output.empty() && SpeedLimitTextValue(output) > kMaxSpeedLimit) {
    output = std::to_wstring(kMaxSpeedLimit);
    return true;
  }
  return changed;
}
