/*
 * Extends a 32-bit tick reading to 64 bits, counting wraps since the last reading in the high
 * half.
 */
#include "common/tick_count64.h"

uint64_t NextTickCount64(uint64_t last, uint32_t now) {
  uint64_t wraps = last >> 32;
  if (now < static_cast<uint32_t>(last)) ++wraps;
  return (wraps << 32) | now;
}
