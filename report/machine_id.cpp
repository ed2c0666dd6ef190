// The machine id and its process-wide cache, shared by every thread that
// sends a report; the cache is guarded, so two first reports racing on
// different threads both see one complete text.
#include "report/machine_id.h"

#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <exception>

#include "common/critical_section.h"
#include "common/format.h"
#include "common/md5.h"
#include "common/never_destroyed.h"

namespace {

// Size of the first attempt. When it is too small, GetAdaptersInfo returns ERROR_BUFFER_OVERFLOW
// with the needed size in size, and the call is retried once at that size.
constexpr ULONG kFirstAdapterBufferBytes = 648;

// One lock guards both the id and the test source. The id stays empty until an address with a
// non-zero byte has been seen.
struct MacIdCache {
  critical_section lock;
  std::string id;
  AdapterAddressSource source;
};

// Never destroyed: a report sent while the process exits still reads it.
MacIdCache& Cache() {
  static NeverDestroyed<MacIdCache> cache;
  return cache.get();
}

// Writes two uppercase hex digits per byte, so {0x0A, 0xFF} becomes "0AFF". allZero also stays
// true for an empty vector.
std::string HexOf(const std::vector<uint8_t>& bytes, bool& allZero) {
  std::string hex;
  allZero = true;
  for (uint8_t byte : bytes) {
    char digits[3] = {};
    FormatNarrow(digits, sizeof(digits), "%02X", byte);
    hex += digits;
    if (byte != 0) allZero = false;
  }
  return hex;
}

// The text from Md5HexString is copied and then released with free. A null result gives "".
std::string Md5Hex(const std::string& text) {
  char* digest = Md5HexString(text.c_str());
  if (digest == nullptr) return "";
  std::string result(digest);
  free(digest);
  return result;
}

// Thread body: the result only fills the cache and is dropped here.
DWORD WINAPI LookUpMacId(LPVOID) {
  GetMacId();
  return 0;
}

}  // namespace

// Only the first entry of the adapter list is used. Its length is capped at
// MAX_ADAPTER_ADDRESS_LENGTH before copying.
bool ReadFirstAdapterAddress(std::vector<uint8_t>& address) {
  ULONG size = kFirstAdapterBufferBytes;
  std::vector<unsigned char> buffer(size);
  DWORD result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer.resize(size);
    result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return false;
  const IP_ADAPTER_INFO* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  const UINT length =
      first->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? first->AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
  address.assign(first->Address, first->Address + length);
  return true;
}

std::string GetMacId() {
  MacIdCache& cache = Cache();
  // The lock is held through the adapter query, so callers racing on the first report wait and
  // then return the same cached text.
  scoped_lock hold(cache.lock);
  if (!cache.id.empty()) return cache.id;
  try {
    std::vector<uint8_t> address;
    const bool found = cache.source ? cache.source(address) : ReadFirstAdapterAddress(address);
    if (!found) {
      OutputDebugStringA("GetAdaptersInfo result is NULL!");
      return cache.id;
    }
    bool allZero = true;
    const std::string hex = HexOf(address, allZero);
    if (!allZero) cache.id = Md5Hex(hex);
  } catch (const std::exception& e) {
    OutputDebugStringA(e.what());
  }
  return cache.id;
}

ScopedHandle StartMacIdLookup() {
  return ScopedHandle(CreateThread(nullptr, 0, &LookUpMacId, nullptr, 0, nullptr));
}

void SetAdapterAddressSourceForTest(AdapterAddressSource source) {
  MacIdCache& cache = Cache();
  scoped_lock hold(cache.lock);
  cache.source = std::move(source);
}

// Clears only the id; a test source set earlier stays in place.
void ResetMacIdCacheForTest() {
  MacIdCache& cache = Cache();
  scoped_lock hold(cache.lock);
  cache.id.clear();
}
