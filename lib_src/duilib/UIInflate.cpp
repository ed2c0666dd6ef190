// Inflating with zlib's memory through operator new; any thread.
#include "lib_src/duilib/UIInflate.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>

namespace DuiLib {
namespace {

// zlib is C: an exception must not pass through it, so a failed allocation
// is Z_NULL here and std::bad_alloc again once zlib has returned.
voidpf AllocateForZlib(voidpf, uInt items, uInt size) {
  if (size != 0 && items > std::numeric_limits<size_t>::max() / size) return Z_NULL;
  try {
    return ::operator new(static_cast<size_t>(items) * size);
  } catch (const std::bad_alloc&) {
    return Z_NULL;
  }
}

void FreeForZlib(voidpf, voidpf address) { ::operator delete(address); }

}  // namespace

bool InflateExactly(const uint8_t* data, size_t dataSize, DeflateWrap wrap, uint8_t* out, size_t size) {
  if (dataSize > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max()) return false;
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  zs.zalloc = &AllocateForZlib;
  zs.zfree = &FreeForZlib;
  const int init = wrap == DeflateWrap::kRaw ? inflateInit2(&zs, -MAX_WBITS) : inflateInit(&zs);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();
  if (init != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(dataSize);
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(size);
  const int rc = size == 0 ? Z_STREAM_END : inflate(&zs, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && zs.total_out == size;
  inflateEnd(&zs);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  return whole;
}

}  // namespace DuiLib
