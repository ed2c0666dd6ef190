// The bytes a folder already holds: what an interrupted download left in
// the install folder no longer needs room on its drive. Any thread.
#pragma once

#include <cstdint>
#include <string>

class Logger;

// At most this many entries are looked at; a bigger tree counts what was
// seen by then (the need is then overstated, never understated).
constexpr uint32_t kMaxHeldBytesEntries = 200000;

// The sizes of the files under `folder`, its sub-folders included. A link
// or junction (the folder itself, or anything inside) is neither entered
// nor counted: what it points to may live on another drive or outside the
// folder. 0 for a folder that does not exist or is no plain folder.
uint64_t CountHeldBytes(const std::wstring& folder, Logger& logger,
                        uint32_t maxEntries = kMaxHeldBytesEntries);
