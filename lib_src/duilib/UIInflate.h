// Deflated data inflated into a buffer of its known size, for the PNG
// decoder and the skin archive. zlib's own memory is taken through operator
// new, so memory that runs out there is told like every other allocation of
// the kit: as std::bad_alloc, which zlib's C frames never see.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DuiLib {

enum class DeflateWrap {
  kZlib,  // a zlib header and checksum around the data (PNG)
  kRaw,   // bare deflate data (zip entries)
};

// True when `data` inflates to exactly `size` bytes at `out`; false for
// damaged data. Throws std::bad_alloc when zlib's memory runs out.
bool InflateExactly(const uint8_t* data, size_t dataSize, DeflateWrap wrap, uint8_t* out, size_t size);

}  // namespace DuiLib
