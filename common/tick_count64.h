// The 64-bit tick count made from the 32-bit one where the system has no
// GetTickCount64 (XP): each reading extends the last one by the wraps seen.
#pragma once

#include <cstdint>

// The extended count after `last` once the 32-bit count reads `now`: the
// high half counts the wraps. Readings must come at least once every 49.7
// days, or a wrap is missed.
uint64_t NextTickCount64(uint64_t last, uint32_t now);
