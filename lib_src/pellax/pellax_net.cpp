// Packing of host structures into net bytes and back, driven by a meta.
// The walk is depth first on a fixed stack of frames inside the call: no
// heap, no state kept between calls apart from the error text. Every read
// of net bytes is bounded by the net buffer and every write into the host
// by the host buffer, whatever the datagram says.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lib_src/pellax/pellax.h"
#include "lib_src/pellax/pellax_error.h"
#include "lib_src/pellax/pellax_layout.h"
#include "lib_src/pellax/pellax_walk.h"

namespace pellax {
namespace {

// Views a caller's meta pointer as a record without copying anything.
Meta AsMeta(const PellaxMeta* meta) { return Meta{{reinterpret_cast<const unsigned char*>(meta)}}; }

// With cur_version 5, version 0 or 7 gives 5 and version 3 stays 3. A negative version passes
// through unchanged and meets the callers' base_version check.
int32_t CutOff(const Meta& meta, int version) {
  return (version == 0 || version > meta.cur_version()) ? meta.cur_version() : version;
}

// The top meta may not be a union, since a union needs a selector field in an enclosing element.
// Both buffers need a positive capacity. On refusal the callers return PELLAX_ERR_ARGS without
// touching either buffer's length.
bool RefuseArguments(const PellaxMeta* meta, PellaxBuffer* net, PellaxBuffer* host) {
  if (meta == nullptr || AsMeta(meta).is_union() || net == nullptr || host == nullptr) {
    AppendError(
        "; invalid parameters: a_pstMeta<%p>==NULL or a_pstMeta->iType==PELLAX_TYPE_UNION or "
        "a_pstNext<%p>==NULL or a_pstHost<%p>==NULL",
        static_cast<const void*>(meta), static_cast<void*>(net), static_cast<void*>(host));
    return true;
  }
  if (net->pszBuff == nullptr || net->iBuff <= 0 || host->pszBuff == nullptr || host->iBuff <= 0) {
    AppendError(
        "; invalid parameters: a_pstNet->pszBuff<%p>==NULL or a_pstNet->iBuff<%u><=0 or "
        "a_pstHost->pszBuff<%p>==NULL or a_pstHost->iBuff<%u><=0",
        static_cast<void*>(net->pszBuff), static_cast<unsigned>(net->iBuff),
        static_cast<void*>(host->pszBuff), static_cast<unsigned>(host->iBuff));
    return true;
  }
  return false;
}

struct TextKind;

// One walker serves both directions; packing_ chooses the direction at every copy and size step.
// w_ holds the net cursor, both buffers' bounds and the frame stack. Run drives the walk: Begin
// must have returned 0 first.
class Walker {
 public:
  explicit Walker(bool packing) : packing_(packing) {}

  // Sets up the top frame and, for unpack, its version indicator.
  int32_t Begin(const Meta& meta, int32_t cutoff, PellaxBuffer* net, PellaxBuffer* host);
  int32_t Run();

  Walk& walk() { return w_; }

 private:
  int32_t StartElement();
  int32_t FinishElement();
  int32_t PackEntry(Frame& f, const Entry& e);
  int32_t UnpackEntry(Frame& f, const Entry& e);
  int32_t CopyEntry(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end);
  int32_t EntryCount(Frame& f, const Entry& e, int32_t* count);
  int32_t EntryHost(Frame& f, const Entry& e, char** addr, char** host_end);
  void ZeroSizeTarget(Frame& f, const Entry& e);
  void SetupSize(Frame& n, const Meta& own, const Entry* via, const Frame* parent);
  int32_t PushNested(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end);
  int32_t CopyScalars(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end);
  int32_t PackTexts(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end,
                    const TextKind& kind);
  int32_t UnpackTexts(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end,
                      const TextKind& kind);
  int32_t SetDefault(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end);

  // Failure helpers: each writes its text and returns the code.
  int32_t CopyFailed(int32_t code, const Frame& f, const Entry& e);
  int32_t HostShort(const Frame& f, const Entry& e, const char* at, const char* end, int unit, int32_t count);
  int32_t NextElementShort(const Frame& f);
  // The top frame is reached through no entry, so its name is empty in error text.
  const char* FrameEntryName(const Frame& f) const {
    return f.via.p != nullptr ? f.meta.entry_name(f.via) : "";
  }

  bool packing_;
  Walk w_;
};

// Names the failing entry, its meta and a fixed source location, then passes the code through so
// callers can return it in one step.
int32_t Walker::CopyFailed(int32_t code, const Frame& f, const Entry& e) {
  AppendError("; entry<%s> of meta<%s> %s:%d", f.meta.entry_name(e), f.meta.name(), kNetSourcePath,
              packing_ ? kPackCopyLine : kUnpackCopyLine);
  return code;
}

int32_t Walker::HostShort(const Frame& f, const Entry& e, const char* at, const char* end, int unit,
                          int32_t count) {
  AppendError("; host-buffer NOT enough: host_start<%p> host_end<%p> unit_size<%u> count<%d>",
              static_cast<const void*>(at), static_cast<const void*>(end), static_cast<unsigned>(unit),
              count);
  return CopyFailed(PELLAX_ERR_HOST_SHORT, f, e);
}

// The unpack form reports the element's start and size width, since there the element's declared
// size is what runs out.
int32_t Walker::NextElementShort(const Frame& f) {
  if (packing_) {
    AppendError(
        "; net-buffer NOT enough: pszNetStart<%p> pszNetEnd<%p> entry<%s> meta<%s> "
        "unpacked_entry_count<%d>",
        static_cast<void*>(w_.net_pos), static_cast<void*>(w_.net_end), FrameEntryName(f), f.meta.name(),
        f.index);
  } else {
    AppendError(
        "; net-buffer NOT enough: pszNetStart<%p> pszNetEnd<%p> sizeinfo<%d> entry<%s> "
        "meta<%s> unpacked_entry_count<%d>",
        static_cast<void*>(f.net_start), static_cast<void*>(w_.net_end), f.size_width, FrameEntryName(f),
        f.meta.name(), f.index);
  }
  return PELLAX_ERR_NET_SHORT;
}

// The meta's own size info takes precedence over that of the entry it is reached through. An own
// target of −1 puts the size inside each element (kInElement); any other own target makes it a
// prefix. An entry target of −1 gives one fixed position: with the entry's net offset 8 and the
// size offset 12, that is net_pos + 4; with the size offset 2, it is the parent element's start +
// 2.
void Walker::SetupSize(Frame& n, const Meta& own, const Entry* via, const Frame* parent) {
  n.size_kind = SizeKind::kNone;
  n.size_width = 0;
  n.size_offset = 0;
  n.size_pos = nullptr;
  if (own.size_width() > 0) {
    n.size_width = own.size_width();
    if (own.size_target() == kTargetInField) {
      n.size_kind = SizeKind::kInElement;
      n.size_offset = own.size_net_offset();
    } else {
      n.size_kind = SizeKind::kPrefix;
    }
  } else if (via != nullptr && via->size_width() > 0) {
    n.size_width = via->size_width();
    if (via->size_target() == kTargetInField) {
      n.size_kind = SizeKind::kFixed;
      if (via->size_net_offset() >= via->net_offset()) {
        n.size_pos = w_.net_pos + (via->size_net_offset() - via->net_offset());
      } else {
        n.size_pos = parent->net_start + via->size_net_offset();
      }
    } else {
      n.size_kind = SizeKind::kPrefix;
    }
  }
}

// Each element restarts at the frame's first entry, which is the chosen member for a union. A
// prefix reserves size_width bytes before the element and moves net_start past them, so the size
// counts only the element's bytes. kFixed keeps the single position SetupSize chose for every
// element.
int32_t Walker::StartElement() {
  Frame& f = w_.top();
  f.index = f.first_index;
  f.net_start = w_.net_pos;
  if (f.size_kind == SizeKind::kPrefix) {
    if (w_.net_end - w_.net_pos < f.size_width) return NextElementShort(f);
    f.size_pos = w_.net_pos;
    w_.net_pos += f.size_width;
    f.net_start = w_.net_pos;
  } else if (f.size_kind == SizeKind::kInElement) {
    f.size_pos = f.net_start + f.size_offset;
  }
  return 0;
}

// Closes one element. Pack writes the bytes produced since net_start as its size; unpack reads the
// declared size and moves the cursor to match. It then either starts the next array element or
// pops the frame.
int32_t Walker::FinishElement() {
  Frame& f = w_.top();
  if (f.size_kind != SizeKind::kNone) {
    // The size field must lie wholly inside the net buffer before it is read or written.
    const bool in_net = f.size_pos >= w_.net_begin && HostFits(f.size_pos, f.size_width, w_.net_end);
    if (packing_) {
      uint64_t size = static_cast<uint64_t>(w_.net_pos - f.net_start);
      // The size must not exceed SizeLimit for the field's width; otherwise it could not be
      // written in that many bytes.
      if (size > SizeLimit(f.size_width)) {
        AppendError(
            "; sizeinfo numeric overflow: real_value<%d> value_limit<%u> entry<%s> meta<%s> "
            "unpacked_entry_count<%d>",
            static_cast<int>(size), static_cast<unsigned>(SizeLimit(f.size_width)), FrameEntryName(f),
            f.meta.name(), f.index);
        return PELLAX_ERR_SIZEINFO_OVERFLOW;
      }
      if (!in_net) return NextElementShort(f);
      WriteBigEndian(f.size_pos, f.size_width, size);
    } else {
      if (!in_net) return NextElementShort(f);
      uint64_t size = ReadBigEndian(f.size_pos, f.size_width);
      // The declared size wins over what the known entries consumed: a newer
      // peer's extra bytes are skipped, and a smaller size moves back.
      if (size > static_cast<uint64_t>(w_.net_end - f.net_start)) {
        AppendError(
            "; net-buffer NOT enough: pszNetStart<%p> pszNetEnd<%p> sizeinfo<%d> entry<%s> "
            "meta<%s> unpacked_entry_count<%d>",
            static_cast<void*>(f.net_start), static_cast<void*>(w_.net_end), static_cast<int>(size),
            FrameEntryName(f), f.meta.name(), f.index);
        return PELLAX_ERR_NET_SHORT;
      }
      w_.net_pos = f.net_start + size;
    }
  }
  // Host elements lie back to back at host_size intervals, whatever the net sizes were.
  --f.remaining;
  f.host_base += f.meta.host_size();
  if (f.remaining > 0) {
    // Guard before the next element starts reading at net_pos.
    if (w_.net_pos > w_.net_end) return NextElementShort(f);
    return StartElement();
  }
  // Pops the frame. The parent's index already moved past this entry in Run, so the parent resumes
  // at its next entry.
  --w_.depth;
  return 0;
}

// With a refer width, the actual count is read from the host field at refer_host_offset of this
// element; otherwise the declared count is used. The count must lie in [0, count] when count is
// positive, so with count 10 a refer value of 11 fails with PELLAX_ERR_REFER. A declared count of
// 0 or less bounds nothing from above.
int32_t Walker::EntryCount(Frame& f, const Entry& e, int32_t* count) {
  if (e.refer_width() > 0) {
    const char* at = f.host_base + e.refer_host_offset();
    const int bytes = e.refer_width() >= 4 ? 4 : e.refer_width();
    if (!HostFits(at, bytes, f.host_end)) return HostShort(f, e, at, f.host_end, bytes, 1);
    *count = ReadHostCount(at, e.refer_width());
  } else {
    *count = e.count();
  }
  if (*count < 0 || (e.count() > 0 && *count > e.count())) {
    AppendError(
        "; invalid refer value: expect refer_value<%d> in [0, array_count<%d>] about "
        "entry<%s> of meta<%s>",
        *count, e.count(), f.meta.entry_name(e), f.meta.name());
    return PELLAX_ERR_REFER;
  }
  return 0;
}

// The data normally lies inside the frame's host range. A Pointer entry instead reads a pointer
// from that slot and bounds the pointed-to data by the nested meta's host_size for struct and
// union entries, or by pointer_extent otherwise.
int32_t Walker::EntryHost(Frame& f, const Entry& e, char** addr, char** host_end) {
  *addr = f.host_base + e.host_offset();
  *host_end = f.host_end;
  if ((e.flags() & kFlagPointer) == 0) return 0;
  if (!HostFits(*addr, sizeof(char*), f.host_end)) {
    return HostShort(f, e, *addr, f.host_end, sizeof(char*), 1);
  }
  char* target;
  memcpy(&target, *addr, sizeof target);
  const int32_t extent = e.is_nested() ? f.meta.nested(e).host_size() : e.pointer_extent();
  *addr = target;
  *host_end = target + extent;
  return 0;
}

// An entry that produces no net bytes sets its size field to 0, but only when that field lies
// before the entry within the current element and inside the net buffer. A field at or after the
// entry is left alone.
void Walker::ZeroSizeTarget(Frame& f, const Entry& e) {
  if (e.size_width() <= 0 || e.size_target() != kTargetInField || e.size_net_offset() >= e.net_offset()) {
    return;
  }
  char* at = f.net_start + e.size_net_offset();
  if (at >= w_.net_begin && HostFits(at, e.size_width(), w_.net_end)) {
    WriteBigEndian(at, e.size_width(), 0);
  }
}

// Checks the depth limit, chooses which entries of the nested meta to walk, then pushes a frame
// for count elements. For a union only the member FindUnionMember picks from the selector is
// walked. If no member matches, or the member is newer than the cut-off, nothing is walked, and
// pack also sets a preceding size field to 0.
int32_t Walker::PushNested(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end) {
  if (w_.depth >= PELLAX_MAX_DEPTH) {
    AppendError("; meta<%s> is too complex, contains more than %d layers of children", w_.top_meta_name(),
                PELLAX_MAX_DEPTH);
    return PELLAX_ERR_TOO_DEEP;
  }
  const Meta nested = f.meta.nested(e);
  int first = 0;
  int end = nested.entry_count();
  if (e.type() == kTypeUnion) {
    const char* at = f.host_base + e.selector_host_offset();
    const int width = e.selector_width();
    // Selector widths 2 and 4 are bounds-checked as they are, width 8 as 4 bytes, and any other
    // width as 1 byte.
    const int bytes = (width == 2 || width == 4) ? width : (width == 8 ? 4 : 1);
    if (!HostFits(at, bytes, f.host_end)) return HostShort(f, e, at, f.host_end, bytes, 1);
    const int member = FindUnionMember(nested, ReadHostSelector(at, width));
    if (member < 0 || nested.entry(member).version() > f.cutoff) {
      if (packing_) ZeroSizeTarget(f, e);
      return 0;
    }
    first = member;
    end = member + 1;
  }
  // When packing, a nested meta whose version indicator needs a newer version than the cut-off is
  // refused before any frame is pushed.
  if (packing_ && nested.indicator_min_version() > f.cutoff) {
    AppendError(
        "; invalid cut-off version: expect a_iVersion<%d> NOT less than min_ver<%d> of "
        "meta<%s>'s versionindicator",
        f.cutoff, nested.indicator_min_version(), nested.name());
    return PELLAX_ERR_VERSION;
  }
  // The child inherits the parent's cut-off, and unpack may then change it from the child's own
  // indicator. The parent frame is passed on so a fixed size field can sit relative to the parent
  // element's start.
  const int32_t parent_cutoff = f.cutoff;
  const Frame* parent = &f;
  Frame& n = w_.frames[w_.depth++];
  n.meta = nested;
  n.via = e;
  n.remaining = count;
  n.first_index = first;
  n.index = first;
  n.end_index = end;
  n.cutoff = parent_cutoff;
  n.host_base = addr;
  n.host_end = host_end;
  n.net_start = w_.net_pos;
  SetupSize(n, nested, &e, parent);
  // The first element is started before the indicator step, so its net_start is past any size
  // prefix.
  if (int32_t r = StartElement()) return r;
  // Pack writes the cut-off into the caller's host indicator field before the entries are copied.
  // Unpack reads the indicator ahead of the entries from the element's net bytes, and a nonzero
  // value becomes this level's cut-off. Either happens once, for the first element only.
  if (nested.indicator_width() > 0) {
    char* field = n.net_start + nested.indicator_net_offset();
    if (packing_) {
      char* at = addr + nested.indicator_host_offset();
      if (!HostFits(at, nested.indicator_width(), host_end)) {
        AppendError(
            "; host-buffer NOT enough: meta<%s>, a_pszHostBase<%p>, a_pszHostEnd<%p>, "
            "version-indicator offset<%u> and size<%u>",
            nested.name(), static_cast<void*>(addr), static_cast<void*>(host_end),
            static_cast<unsigned>(nested.indicator_host_offset()),
            static_cast<unsigned>(nested.indicator_width()));
        AppendError("; %s:%d", kNetSourcePath, kNestedIndicatorLine);
        return PELLAX_ERR_HOST_SHORT;
      }
      WriteHostVersion(at, nested.indicator_width(), n.cutoff);
    } else if (HostFits(field, nested.indicator_width(), w_.net_end)) {
      // Only the low 32 bits count, so an 8-byte field with value 0x0000000100000003 gives 3.
      int32_t value = static_cast<int32_t>(ReadBigEndian(field, nested.indicator_width()) & 0xFFFFFFFFu);
      if (value != 0) n.cutoff = value;
    }
  }
  if (!packing_) {
    // An unpacked level may not fall below both its base version and its indicator's minimum. With
    // base 2, minimum 4 and an indicator of 3, this fails.
    const int32_t floor = std::max(nested.base_version(), nested.indicator_min_version());
    if (n.cutoff < floor) {
      AppendError(
          "; invalid cut-off version: expect cut-off version<%d> NOT less than "
          "max(base_ver<%d>, min_ver<%d>) about meta<%s>",
          n.cutoff, nested.base_version(), nested.indicator_min_version(), nested.name());
      return PELLAX_ERR_VERSION;
    }
  }
  return 0;
}

// Scalars travel element by element at their net unit, big-endian.
int32_t Walker::CopyScalars(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end) {
  // Both sides are checked for the whole run before anything is copied, with the products formed
  // in 64 bits. Host elements step by host_unit and net elements by net_unit; each element is
  // copied at net_unit width through CopySwapped.
  const int host_unit = e.host_unit();
  const int net_unit = e.net_unit();
  if (!HostFits(addr, static_cast<int64_t>(count) * host_unit, host_end)) {
    return HostShort(f, e, addr, host_end, host_unit, count);
  }
  if (!HostFits(w_.net_pos, static_cast<int64_t>(count) * net_unit, w_.net_end)) {
    AppendError("; net-buffer NOT enough: net_start<%p> net_end<%p> unit_size<%u> count<%d>",
                static_cast<void*>(w_.net_pos), static_cast<void*>(w_.net_end),
                static_cast<unsigned>(net_unit), count);
    return CopyFailed(PELLAX_ERR_NET_SHORT, f, e);
  }
  if (net_unit == 1 && host_unit == 1) {
    // Single-byte values need no swapping, so the whole run is one memcpy, with direction set by
    // packing_.
    memcpy(packing_ ? w_.net_pos : addr, packing_ ? addr : w_.net_pos, count);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      char* net = w_.net_pos + i * net_unit;
      char* host = addr + i * host_unit;
      CopySwapped(packing_ ? net : host, packing_ ? host : net, net_unit);
    }
  }
  // The net check above already bounded this product by the buffer's length.
  w_.net_pos += count * net_unit;
  return 0;
}

// The two text kinds: bytes ending in a NUL byte, or 16-bit characters
// ending in a 0 character.
struct TextKind {
  // min_length is the terminator's size: 1 byte for string, 2 bytes for wstring. A net length
  // below it cannot hold a terminator.
  bool wide;
  const char* name;
  const char* null_name;
  int64_t min_length;
};

const TextKind kString{false, "string", "null_char", 1};
const TextKind kWString{true, "wstring", "null_wchar", 2};

// Bytes of the text and its terminator within `room`, or -1 without one.
int64_t TerminatedLength(const char* text, int64_t room, bool wide) {
  // For example, "hi" followed by a NUL byte gives 3.
  if (!wide) {
    const char* nul = static_cast<const char*>(memchr(text, 0, static_cast<size_t>(room)));
    return nul == nullptr ? -1 : nul - text + 1;
  }
  // Wide text is scanned only in aligned pairs. In bytes 61 00 62 00 00 00, the zero pair at
  // offset 4 gives 6.
  for (int64_t at = 0; at + 2 <= room; at += 2) {
    if (text[at] == 0 && text[at + 1] == 0) return at + 2;
  }
  return -1;
}

int32_t Walker::PackTexts(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end,
                          const TextKind& kind) {
  // Each host text takes custom_size bytes, or the rest of the host buffer when none is set. Its
  // net form is a big-endian length of `width` bytes that counts the terminator, followed by the
  // bytes. With width 4, "abc" packs to 00 00 00 04 61 62 63 00, 8 bytes in all.
  const int width = e.size_width();
  const int32_t custom = e.custom_size();
  for (int32_t i = 0; i < count; ++i) {
    const int64_t capacity = custom > 0 ? custom : host_end - addr;
    // room never passes the host buffer's end, even when custom_size would.
    const int64_t room = std::min<int64_t>(capacity, host_end - addr);
    if (room <= 0) return HostShort(f, e, addr, host_end, custom, count - i);
    const int64_t length = TerminatedLength(addr, room, kind.wide);
    if (length < 0) {
      AppendError(
          "; %s length error: real_len<%d> available_len<%d> net_start<%p> net_end<%p> "
          "custom_size<%u>",
          kind.name, static_cast<int>(room), static_cast<int>(room), static_cast<void*>(w_.net_pos),
          static_cast<void*>(w_.net_end), static_cast<unsigned>(custom));
      return CopyFailed(PELLAX_ERR_STRING, f, e);
    }
    // Length and payload must both fit before the limit check and the write.
    if (w_.net_end - w_.net_pos < width + length) {
      AppendError(
          "; net-buffer NOT enough: real_len<%d> sizeinfo_size<%u> net_start<%p> "
          "net_end<%p>",
          static_cast<int>(length), static_cast<unsigned>(width), static_cast<void*>(w_.net_pos),
          static_cast<void*>(w_.net_end));
      return CopyFailed(PELLAX_ERR_NET_SHORT, f, e);
    }
    if (static_cast<uint64_t>(length) > SizeLimit(width)) {
      AppendError("; sizeinfo numeric overflow: real_value<%d> value_limit<%u>", static_cast<int>(length),
                  static_cast<unsigned>(SizeLimit(width)));
      return CopyFailed(PELLAX_ERR_SIZEINFO_OVERFLOW, f, e);
    }
    WriteBigEndian(w_.net_pos, width, static_cast<uint64_t>(length));
    memcpy(w_.net_pos + width, addr, static_cast<size_t>(length));
    w_.net_pos += width + length;
    // The next text starts a full capacity further on, not right after this text's terminator.
    addr += capacity;
  }
  return 0;
}

// Reads a text's length field; -1 for values no text can have.
int64_t ReadTextLength(const char* at, int width) {
  // Lengths above 0x7FFFFFFF become −1 and so fail the min_length check that follows.
  const uint64_t raw = ReadBigEndian(at, width);
  return raw > 0x7FFFFFFFu ? -1 : static_cast<int64_t>(raw);
}

int32_t Walker::UnpackTexts(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end,
                            const TextKind& kind) {
  const int width = e.size_width();
  const int32_t custom = e.custom_size();
  for (int32_t i = 0; i < count; ++i) {
    // At least one byte must follow the length field, so a text of 0 bytes never reaches the
    // length read.
    if (!(w_.net_end - w_.net_pos > width)) {
      AppendError("; net-buffer NOT enough: expect end<%p> > (start<%p> + sizeinfo<%u>)",
                  static_cast<void*>(w_.net_end), static_cast<void*>(w_.net_pos),
                  static_cast<unsigned>(width));
      return CopyFailed(PELLAX_ERR_NET_SHORT, f, e);
    }
    const int64_t length = ReadTextLength(w_.net_pos, width);
    if (length < kind.min_length) {
      AppendError(
          "; net-buffer %s length error: expect length<%d> >= min_%s_len<%d>, start<%p>, "
          "sizeinfo<%u>)",
          kind.name, static_cast<int>(ReadBigEndian(w_.net_pos, width)), kind.name,
          static_cast<int>(kind.min_length), static_cast<void*>(w_.net_pos), static_cast<unsigned>(width));
      return CopyFailed(PELLAX_ERR_NET_SHORT, f, e);
    }
    if (w_.net_end - w_.net_pos < width + length) {
      AppendError(
          "; net-buffer NOT enough: expect (end<%p> - start<%p>) >= (length<%d> + "
          "sizeinfo<%u>)",
          static_cast<void*>(w_.net_end), static_cast<void*>(w_.net_pos), static_cast<int>(length),
          static_cast<unsigned>(width));
      return CopyFailed(PELLAX_ERR_NET_SHORT, f, e);
    }
    // The net length, terminator included, must fit in the host room that PackTexts uses. Host
    // bytes after the copied terminator stay unchanged.
    const int64_t capacity = custom > 0 ? custom : host_end - addr;
    const int64_t room = std::min<int64_t>(capacity, host_end - addr);
    if (length > room) {
      AppendError(
          "; has NO sapce for %s's null: length<%d> buffer_size<%d>, start<%p> end<%p> "
          "custom_size<%u>)",
          kind.name, static_cast<int>(length), static_cast<int>(room), static_cast<void*>(addr),
          static_cast<void*>(host_end), static_cast<unsigned>(custom));
      return CopyFailed(PELLAX_ERR_STRING, f, e);
    }
    const char* text = w_.net_pos + width;
    // For wide text both final bytes must be 0; for narrow text the final byte must be 0.
    const int last = kind.wide ? static_cast<unsigned char>(text[length - 2]) |
                                     static_cast<unsigned char>(text[length - 1]) << 8
                               : text[length - 1];
    if (last != 0) {
      AppendError(
          "; %s from net-buffer format error: expect last_char_of_%s<%d> is %s<0>, "
          "net_start<%p> length<%d> sizeinfo<%u>",
          kind.name, kind.name, last, kind.null_name, static_cast<void*>(w_.net_pos),
          static_cast<int>(length), static_cast<unsigned>(width));
      return CopyFailed(PELLAX_ERR_STRING, f, e);
    }
    memcpy(addr, text, static_cast<size_t>(length));
    w_.net_pos += width + length;
    addr += capacity;
  }
  return 0;
}

// Fills host fields for entries newer than the cut-off. With no default bytes, each element's slot
// is zeroed, at a stride of custom_size or host_unit. With default bytes, they are copied to each
// element's start: host_unit 4, count 3 and a 4-byte default fill offsets 0, 4 and 8. A text
// without custom_size strides over the rest of the buffer, so only a count of 1 fits.
int32_t Walker::SetDefault(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end) {
  const int32_t length = e.default_length();
  const bool text = e.type() == kTypeString || e.type() == kTypeWString;
  int64_t stride;
  if (length <= 0) {
    stride = e.custom_size() > 0 ? e.custom_size() : e.host_unit();
  } else if (text) {
    stride = e.custom_size() > 0 ? e.custom_size() : host_end - addr;
  } else {
    stride = e.host_unit();
  }
  if (stride < length || !HostFits(addr, stride * count, host_end)) {
    AppendError(
        "; failed to set default value, entry<%s>, count<%d>, meta<%s>, pszHostStart<%p>, "
        "pszHostEnd<%p>",
        f.meta.entry_name(e), count, f.meta.name(), static_cast<void*>(addr), static_cast<void*>(host_end));
    return PELLAX_ERR_HOST_SHORT;
  }
  if (length <= 0) {
    memset(addr, 0, static_cast<size_t>(stride * count));
    return 0;
  }
  const unsigned char* value = f.meta.default_value(e);
  for (int32_t i = 0; i < count; ++i) memcpy(addr + i * stride, value, length);
  return 0;
}

int32_t Walker::PackEntry(Frame& f, const Entry& e) {
  // Entries newer than the cut-off, and NoPack entries, take no net bytes at all.
  if (e.version() > f.cutoff || (e.flags() & kFlagNoPack) != 0) return 0;
  int32_t count = 0;
  if (int32_t r = EntryCount(f, e, &count)) return r;
  // With nothing to send, a preceding size field is set to 0 rather than left holding earlier
  // bytes.
  if (count == 0) {
    ZeroSizeTarget(f, e);
    return 0;
  }
  char* addr = nullptr;
  char* host_end = nullptr;
  if (int32_t r = EntryHost(f, e, &addr, &host_end)) return r;
  return CopyEntry(f, e, count, addr, host_end);
}

int32_t Walker::UnpackEntry(Frame& f, const Entry& e) {
  // The version test comes after count and address resolution, so newer entries still get their
  // defaults at the right host place. A count of 0 leaves the host untouched.
  if ((e.flags() & kFlagNoPack) != 0) return 0;
  int32_t count = 0;
  if (int32_t r = EntryCount(f, e, &count)) return r;
  if (count == 0) return 0;
  char* addr = nullptr;
  char* host_end = nullptr;
  if (int32_t r = EntryHost(f, e, &addr, &host_end)) return r;
  if (e.version() > f.cutoff) return SetDefault(f, e, count, addr, host_end);
  return CopyEntry(f, e, count, addr, host_end);
}

// The values of one entry, by kind: nested, text, or scalar.
int32_t Walker::CopyEntry(Frame& f, const Entry& e, int32_t count, char* addr, char* host_end) {
  // Nested entries push a frame and return; their bytes are handled later by Run. Texts and
  // scalars are copied at once.
  switch (e.type()) {
    case kTypeUnion:
    case kTypeStruct:
      return PushNested(f, e, count, addr, host_end);
    case kTypeString:
    case kTypeWString: {
      const TextKind& kind = e.type() == kTypeString ? kString : kWString;
      return packing_ ? PackTexts(f, e, count, addr, host_end, kind)
                      : UnpackTexts(f, e, count, addr, host_end, kind);
    }
    default:
      return CopyScalars(f, e, count, addr, host_end);
  }
}

// The top frame stands for a single element and is reached through no entry, so only the meta's
// own size info can apply. With a size prefix, StartElement checks and consumes it here.
int32_t Walker::Begin(const Meta& meta, int32_t cutoff, PellaxBuffer* net, PellaxBuffer* host) {
  w_.net_begin = net->pszBuff;
  w_.net_pos = net->pszBuff;
  w_.net_end = net->pszBuff + net->iBuff;
  w_.host_begin = host->pszBuff;
  Frame& top = w_.frames[0];
  w_.depth = 1;
  top.meta = meta;
  top.via = Entry{{nullptr}};
  top.remaining = 1;
  top.first_index = 0;
  top.index = 0;
  top.end_index = meta.entry_count();
  top.cutoff = cutoff;
  top.host_base = host->pszBuff;
  top.host_end = host->pszBuff + host->iBuff;
  top.net_start = w_.net_pos;
  SetupSize(top, meta, nullptr, nullptr);
  return StartElement();
}

// Each pass either handles one entry of the top frame or finishes its element. A pushed frame
// becomes the top, so nested entries are walked before the parent's next entry. The first nonzero
// code stops the walk, and net bytes written so far stay in the buffer.
int32_t Walker::Run() {
  while (w_.depth > 0) {
    Frame& f = w_.top();
    if (f.index >= f.end_index) {
      if (int32_t r = FinishElement()) return r;
      continue;
    }
    // The index moves on before the entry is handled, so a frame pushed by PushNested returns the
    // parent to the following entry.
    const Entry e = f.meta.entry(f.index++);
    if (int32_t r = packing_ ? PackEntry(f, e) : UnpackEntry(f, e)) return r;
  }
  return 0;
}

void SetLengths(PellaxBuffer* net, PellaxBuffer* host, int32_t net_len, int32_t host_len) {
  net->iBuff = net_len;
  host->iBuff = host_len;
}

// A meta with a version indicator cannot be walked below its minimum version.
bool IndicatorRefusesCutOff(const Meta& meta, int version, int32_t cutoff) {
  // Applies only to metas that have an indicator. The caller's own version is what the message
  // names.
  if (meta.indicator_width() <= 0 || cutoff >= meta.indicator_min_version()) return false;
  AppendError(
      "; invalid parameter: expect a_iVersion<%d> NOT less than min_ver<%d> of "
      "meta<%s>'s versionindicator",
      version, meta.indicator_min_version(), meta.name());
  return true;
}

// Net bytes written or consumed; host bytes of the whole structure on
// success, else of the parts passed before the failure.
int32_t ReportLengths(Walker& walker, const Meta& meta, int32_t result, PellaxBuffer* net,
                      PellaxBuffer* host) {
  Walk& w = walker.walk();
  // On success the reported host length is reported_host_size, capped at the caller's capacity. On
  // failure it is whatever Walk::HostDone counts. The net length is the bytes written or consumed
  // up to the stop.
  const int32_t host_len = result == 0 ? std::min(host->iBuff, meta.reported_host_size()) : w.HostDone();
  SetLengths(net, host, static_cast<int32_t>(w.net_pos - w.net_begin), host_len);
  return result;
}

}  // namespace
}  // namespace pellax

using namespace pellax;

int pellax_pack(const PellaxMeta* a_pstMeta, PellaxBuffer* a_pstNet, PellaxBuffer* a_pstHost,
                int a_iVersion) {
  // Order matters: the error text is cleared, then the arguments, the base version and the
  // indicator minimum are checked before any byte is written. These early failures set both
  // lengths to 0.
  ClearError();
  if (RefuseArguments(a_pstMeta, a_pstNet, a_pstHost)) return PELLAX_ERR_ARGS;
  const Meta meta = AsMeta(a_pstMeta);
  const int32_t cutoff = CutOff(meta, a_iVersion);
  if (cutoff < meta.base_version()) {
    AppendError(
        "; invalid parameter: expect a_iVersion<%d> NOT less than base_version<%d> of "
        "meta<%s>",
        a_iVersion, meta.base_version(), meta.name());
    SetLengths(a_pstNet, a_pstHost, 0, 0);
    return PELLAX_ERR_VERSION;
  }
  if (IndicatorRefusesCutOff(meta, a_iVersion, cutoff)) {
    SetLengths(a_pstNet, a_pstHost, 0, 0);
    return PELLAX_ERR_VERSION;
  }
  if (meta.indicator_width() > 0) {
    char* at = a_pstHost->pszBuff + meta.indicator_host_offset();
    char* end = a_pstHost->pszBuff + a_pstHost->iBuff;
    if (!HostFits(at, meta.indicator_width(), end)) {
      AppendError(
          "; host-buffer NOT enough: meta<%s>, a_pszHostBase<%p>, a_pszHostEnd<%p>, "
          "version-indicator offset<%u> and size<%u>",
          meta.name(), static_cast<void*>(a_pstHost->pszBuff), static_cast<void*>(end),
          static_cast<unsigned>(meta.indicator_host_offset()), static_cast<unsigned>(meta.indicator_width()));
      AppendError("; %s:%d", kNetSourcePath, kTopIndicatorLine);
      SetLengths(a_pstNet, a_pstHost, 0, 0);
      return PELLAX_ERR_HOST_SHORT;
    }
    // The top-level indicator goes into the caller's host structure, so packing changes that field
    // to the cut-off.
    WriteHostVersion(at, meta.indicator_width(), cutoff);
  }
  Walker walker(true);
  int32_t result = walker.Begin(meta, cutoff, a_pstNet, a_pstHost);
  if (result == 0) result = walker.Run();
  return ReportLengths(walker, meta, result, a_pstNet, a_pstHost);
}

int pellax_unpack(const PellaxMeta* a_pstMeta, PellaxBuffer* a_pstHost, PellaxBuffer* a_pstNet,
                  int a_iVersion) {
  // Checks run in the same order as in pack, but unpack writes no indicator; it reads one from the
  // net bytes instead.
  ClearError();
  if (RefuseArguments(a_pstMeta, a_pstNet, a_pstHost)) return PELLAX_ERR_ARGS;
  const Meta meta = AsMeta(a_pstMeta);
  int32_t cutoff = CutOff(meta, a_iVersion);
  if (cutoff < meta.base_version()) {
    AppendError(
        "; invalid parameter: expect a_iVersion<%d> in [base_ver<%d>, cur_ver<%d>] of "
        "meta<%s>",
        a_iVersion, meta.base_version(), meta.cur_version(), meta.name());
    SetLengths(a_pstNet, a_pstHost, 0, 0);
    return PELLAX_ERR_VERSION;
  }
  if (IndicatorRefusesCutOff(meta, a_iVersion, cutoff)) {
    SetLengths(a_pstNet, a_pstHost, 0, 0);
    return PELLAX_ERR_VERSION;
  }
  Walker walker(false);
  int32_t result = walker.Begin(meta, cutoff, a_pstNet, a_pstHost);
  Walk& w = walker.walk();
  // The top indicator is read after Begin, so a size prefix is already consumed and net_start
  // points at the element. A nonzero value must lie in [base, cur] and not below the indicator
  // minimum, and then it replaces the caller's cut-off. A zero value, or a field past the net end,
  // keeps the caller's cut-off.
  if (result == 0 && meta.indicator_width() > 0) {
    const char* field = w.frames[0].net_start + meta.indicator_net_offset();
    if (HostFits(field, meta.indicator_width(), w.net_end)) {
      const int32_t value = static_cast<int32_t>(ReadBigEndian(field, meta.indicator_width()) & 0xFFFFFFFFu);
      if (value != 0) {
        if (value < meta.base_version() || value > meta.cur_version() ||
            value < meta.indicator_min_version()) {
          AppendError(
              "; invalid versionindicator value: expect indicator<%d> in [base_ver<%d>, "
              "cur_ver<%d>] and indicator<%d> NOT less than min_ver<%d> of meta<%s>'s "
              "versionindicator, a_iVersion<%d>",
              value, meta.base_version(), meta.cur_version(), value, meta.indicator_min_version(),
              meta.name(), a_iVersion);
          SetLengths(a_pstNet, a_pstHost, 0, 0);
          return PELLAX_ERR_INDICATOR;
        }
        w.frames[0].cutoff = value;
      }
    }
  }
  // A failed Begin skips both the indicator and the walk, and its code goes to ReportLengths as it
  // is.
  if (result == 0) result = walker.Run();
  return ReportLengths(walker, meta, result, a_pstNet, a_pstHost);
}
