// The machine id carried by every report: the MD5 of the first network
// adapter's hardware address. Cached for the process once found; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/scoped_handle.h"

// The cached id, computed on the first call that finds a non-zero address;
// empty (and tried again next time) without an adapter or with an all-zero
// address.
std::string GetMacId();

// Finds the id on a worker thread, so that the first report, sent by the UI
// thread, finds it cached (the adapters query takes milliseconds). The
// thread's handle; it ends by itself.
ScopedHandle StartMacIdLookup();

// The first adapter's hardware address through GetAdaptersInfo.
bool ReadFirstAdapterAddress(std::vector<uint8_t>& address);

// Test seams: replace the adapter query (null restores it) and forget the cache.
using AdapterAddressSource = std::function<bool(std::vector<uint8_t>& address)>;
void SetAdapterAddressSourceForTest(AdapterAddressSource source);
void ResetMacIdCacheForTest();
