#include "app/game_id.h"

#include <cwctype>

bool ParseGameId(const std::wstring& text, uint64_t& id) {
  id = 0;
  size_t at = 0;
  while (at < text.size() && std::iswspace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  uint64_t value = 0;
  size_t digits = 0;
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at, ++digits) {
    uint64_t digit = static_cast<uint64_t>(text[at] - L'0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (digits == 0) return false;
  // An unsigned conversion wraps a negative number around, as the setting has always been read.
  id = negative ? (0 - value) : value;
  return true;
}
