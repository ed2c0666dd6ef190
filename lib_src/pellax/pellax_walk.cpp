// Helpers of the walk shared by pack and unpack.
#include "lib_src/pellax/pellax_walk.h"

namespace pellax {

// Adds the host_offset of the entry walked last (index-1) to the innermost element's start. At
// index 0, or past entry_count, it uses the element start alone. The result is measured from
// host_begin: an element 40 bytes in whose last entry sits at offset 8 gives 48. An empty stack,
// or a position before host_begin, gives 0.
int32_t Walk::HostDone() const {
  if (depth == 0) return 0;
  const Frame& f = frames[depth - 1];
  const char* at = f.host_base;
  if (f.index > 0 && f.index <= f.meta.entry_count()) {
    at += f.meta.entry(f.index - 1).host_offset();
  }
  return at > host_begin ? static_cast<int32_t>(at - host_begin) : 0;
}

// Width 8 also falls to the default and reads the first 4 bytes, which on little-endian hosts are
// the low half.
int32_t ReadHostCount(const char* p, int width) {
  switch (width) {
    case 1:
      return static_cast<unsigned char>(p[0]);
    case 2: {
      uint16_t v;
      memcpy(&v, p, 2);
      return v;
    }
    default: {
      int32_t v;
      memcpy(&v, p, 4);
      return v;
    }
  }
}

int32_t ReadHostSelector(const char* p, int width) {
  if (width == 2 || width == 4 || width == 8) return ReadHostCount(p, width);
  return static_cast<unsigned char>(p[0]);
}

// Width 8 stores the version sign-extended. Any width other than 1, 2 or 8 stores 4 bytes.
void WriteHostVersion(char* p, int width, int32_t version) {
  switch (width) {
    case 1:
      *p = static_cast<char>(version);
      break;
    case 2: {
      int16_t v = static_cast<int16_t>(version);
      memcpy(p, &v, 2);
      break;
    }
    case 8: {
      int64_t v = version;
      memcpy(p, &v, 8);
      break;
    }
    default:
      memcpy(p, &version, 4);
      break;
  }
}

// First tries the index value minus entry 0's min_id, which hits at once when members carry
// consecutive single ids. Fewer than 16 members are then scanned in order. Larger unions use a
// binary search over the id ranges, which finds a member only if the entries ascend by id. An
// entry whose max_id is below its min_id is passed over toward higher indexes.
int FindUnionMember(const Meta& union_meta, int32_t value) {
  const int count = union_meta.entry_count();
  if (count <= 0) return -1;
  // The subtraction is done in 64 bits so that extreme ids cannot overflow.
  const int64_t direct = static_cast<int64_t>(value) - union_meta.entry(0).min_id();
  if (direct >= 0 && direct < count) {
    Entry e = union_meta.entry(static_cast<int>(direct));
    if (e.min_id() == value && e.max_id() >= e.min_id()) return static_cast<int>(direct);
  }
  if (count < 16) {
    for (int i = 0; i < count; ++i) {
      Entry e = union_meta.entry(i);
      if (e.min_id() <= value && value <= e.max_id()) return i;
    }
    return -1;
  }
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    Entry e = union_meta.entry(mid);
    if (e.max_id() < e.min_id() || value > e.max_id()) {
      low = mid + 1;
    } else if (value < e.min_id()) {
      high = mid - 1;
    } else {
      return mid;
    }
  }
  return -1;
}

}  // namespace pellax
