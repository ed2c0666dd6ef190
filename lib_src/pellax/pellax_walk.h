// State shared by pack and unpack: the fixed stack of frames of the
// depth-first walk over a meta, and the byte helpers both directions use.
#pragma once

#include <cstdint>
#include <cstring>

#include "lib_src/pellax/pellax.h"
#include "lib_src/pellax/pellax_layout.h"

namespace pellax {

// Where an element's size goes (pack) or comes from (unpack).
enum class SizeKind : uint8_t {
  kNone,
  kPrefix,     // a field of the width written just before each element
  kInElement,  // a field inside the element, at size_offset from its start
  kFixed,      // a field in the parent's net bytes, at size_pos
};

struct Frame {
  Meta meta;
  Entry via;            // the parent's entry that led here (p null at the top)
  int32_t remaining;    // elements still to do, the current one included
  int32_t first_index;  // entry each element starts with (a union's member)
  int32_t index;        // next entry to walk
  int32_t end_index;
  int32_t cutoff;   // cut-off version of this frame
  char* host_base;  // host address of the current element
  char* host_end;
  char* net_start;  // net start of the current element
  SizeKind size_kind;
  int32_t size_width;
  int32_t size_offset;
  char* size_pos;
};

struct Walk {
  Frame frames[PELLAX_MAX_DEPTH];
  int depth = 0;
  char* net_begin = nullptr;
  char* net_pos = nullptr;
  char* net_end = nullptr;
  char* host_begin = nullptr;

  Frame& top() { return frames[depth - 1]; }
  const char* top_meta_name() const { return frames[0].meta.name(); }
  // Host bytes passed before the current entry of the innermost frame.
  int32_t HostDone() const;
};

inline uint64_t ReadBigEndian(const char* p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

inline void WriteBigEndian(char* p, int width, uint64_t v) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// Host integers are little-endian on every target, so net order is the host
// bytes reversed; for 8-byte values that is the high word first.
inline void CopySwapped(char* to, const char* from, int unit) {
  for (int i = 0; i < unit; ++i) to[i] = from[unit - 1 - i];
}

// Largest size a sizeinfo field of the width can carry; 0 for widths that no
// description may use.
inline uint64_t SizeLimit(int width) {
  switch (width) {
    case 1:
      return 0xFFu;
    case 2:
      return 0xFFFFu;
    case 4:
    case 8:
      return 0xFFFFFFFFu;
    default:
      return 0;
  }
}

// Reads a little-endian host integer of the given width as the runtime
// treats refer values: 1 and 2 unsigned, 4 signed, 8 its low 32 bits.
int32_t ReadHostCount(const char* p, int width);
// Selector values: 2 unsigned, 4 or 8 as 32-bit, anything else 1 unsigned.
int32_t ReadHostSelector(const char* p, int width);
// Stores a version into a host field of 1, 2, 4 or 8 bytes.
void WriteHostVersion(char* p, int width, int32_t version);

// Member of a union meta whose id range holds the value, or -1.
int FindUnionMember(const Meta& union_meta, int32_t value);

inline bool HostFits(const char* at, int64_t bytes, const char* end) {
  return bytes >= 0 && at <= end && bytes <= end - at;
}

}  // namespace pellax
