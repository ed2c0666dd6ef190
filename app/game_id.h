// The game id setting as a number.
#pragma once

#include <cstdint>
#include <string>

// Unsigned decimal: leading blanks skipped, an optional sign, digits up to
// the first other character ("-1" wraps to 2^64 - 1). False, with 0, when
// there are no digits or the value does not fit 64 bits.
bool ParseGameId(const std::wstring& text, uint64_t& id);
