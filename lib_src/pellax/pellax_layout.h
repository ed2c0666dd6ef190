// Byte layout of a metalib block and readers for its records. Every integer
// in the block is little-endian and every offset is relative to the data
// base, which lies kLibDataBase bytes after the block's start. The block
// generator (lib_src/pellax/gen/pellax_gen.py) writes the same layout.
#pragma once

#include <cstdint>
#include <cstring>

namespace pellax {

// A block is accepted only when magic, build and header word all match these exactly. kLibDataBase
// is the fixed distance from the block's start to the base that every stored offset counts from.
constexpr uint16_t kLibMagic = 726;
constexpr uint16_t kLibBuild = 11;
constexpr uint32_t kLibHeaderWord = 32;
constexpr int kLibDataBase = 276;

// Library header.
constexpr int kLibOffMagic = 0;
// Library header fields, counted from the block's start rather than from the data base.
constexpr int kLibOffBuild = 2;
constexpr int kLibOffWord = 4;
constexpr int kLibOffSize = 8;
constexpr int kLibOffMetaCount = 44;
// The name index is an array of 8-byte pairs: the name's data-base offset, then the meta's
// data-base offset. pellax_find_meta searches it by halving, so the pairs must be sorted in strcmp
// order of their names.
constexpr int kLibOffNameIndex = 84;
constexpr int kLibOffName = 148;

// Meta record header.
constexpr int kMetaHeaderSize = 184;
// Meta header fields, counted from the meta record's own start. The entry records follow the
// 184-byte header back to back.
constexpr int kMetaOffBaseVersion = 8;
constexpr int kMetaOffCurVersion = 12;
constexpr int kMetaOffType = 16;
constexpr int kMetaOffHostSize = 28;
constexpr int kMetaOffCustomHostSize = 32;
constexpr int kMetaOffEntryCount = 44;
// Holds the meta's own distance from the data base. data_base() subtracts it, so a meta pointer
// alone is enough to reach names, nested metas and defaults.
constexpr int kMetaOffSelf = 60;
constexpr int kMetaOffIndicatorMinVersion = 88;
constexpr int kMetaOffSizeNetOffset = 92;
constexpr int kMetaOffSizeWidth = 100;
constexpr int kMetaOffSizeTarget = 104;
constexpr int kMetaOffIndicatorNetOffset = 108;
constexpr int kMetaOffIndicatorHostOffset = 112;
constexpr int kMetaOffIndicatorWidth = 116;
constexpr int kMetaOffName = 132;

// Entry record.
constexpr int kEntrySize = 180;
// Entry fields, counted from the entry record's start. Each entry is kEntrySize bytes.
constexpr int kEntryOffVersion = 4;
constexpr int kEntryOffType = 8;
constexpr int kEntryOffName = 12;
constexpr int kEntryOffPointerExtent = 20;
constexpr int kEntryOffHostUnit = 24;
constexpr int kEntryOffNetUnit = 28;
constexpr int kEntryOffCustomSize = 32;
constexpr int kEntryOffCount = 36;
constexpr int kEntryOffNetOffset = 40;
constexpr int kEntryOffHostOffset = 44;
constexpr int kEntryOffFlags = 68;
constexpr int kEntryOffSizeNetOffset = 72;
constexpr int kEntryOffSizeWidth = 80;
constexpr int kEntryOffSizeTarget = 84;
constexpr int kEntryOffReferWidth = 88;
constexpr int kEntryOffReferHostOffset = 92;
constexpr int kEntryOffSelectorWidth = 100;
constexpr int kEntryOffSelectorHostOffset = 104;
// The data-base offset of the meta that describes a struct or union entry's elements.
constexpr int kEntryOffNestedMeta = 120;
constexpr int kEntryOffMaxId = 124;
constexpr int kEntryOffMinId = 128;
// Default value bytes: their length, and their data-base offset. Unpack uses them to fill entries
// newer than the cut-off version.
constexpr int kEntryOffDefaultLength = 140;
constexpr int kEntryOffDefaultOffset = 152;
constexpr int kEntryOffSelfInMeta = 164;

// A size target of this value puts the size field in the net bytes. For a meta it sits at an
// offset inside each element; for an entry it sits at a fixed net offset. Any other target makes
// the walker write the size as a prefix.
constexpr int32_t kTargetInField = -1;

// NoPack entries are skipped by both pack and unpack. For Pointer entries the host field holds a
// pointer to the data, not the data itself.
constexpr uint16_t kFlagNoPack = 0x2;
constexpr uint16_t kFlagPointer = 0x4;

// Only these type codes get special handling in the walker. Every other code is copied as a
// scalar.
enum TypeCode : int32_t {
  kTypeUnion = 0,
  kTypeStruct = 1,
  kTypeString = 21,
  kTypeWString = 22,
};

// Little-endian with no bounds check: bytes 10 00 00 00 give 16, and ff ff ff ff give −1 after the
// cast.
inline int32_t ReadI32(const unsigned char* p, int offset) {
  uint32_t v = static_cast<uint32_t>(p[offset]) | static_cast<uint32_t>(p[offset + 1]) << 8 |
               static_cast<uint32_t>(p[offset + 2]) << 16 | static_cast<uint32_t>(p[offset + 3]) << 24;
  return static_cast<int32_t>(v);
}

inline uint16_t ReadU16(const unsigned char* p, int offset) {
  return static_cast<uint16_t>(p[offset] | p[offset + 1] << 8);
}

// A meta or entry record, read field by field.
struct Record {
  // Points at the record's first byte. No length is kept, so every read relies on the block being
  // well formed.
  const unsigned char* p;
  int32_t I32(int offset) const { return ReadI32(p, offset); }
};

struct Entry : Record {
  int32_t version() const { return I32(kEntryOffVersion); }
  int32_t type() const { return I32(kEntryOffType); }
  int32_t host_unit() const { return I32(kEntryOffHostUnit); }
  int32_t net_unit() const { return I32(kEntryOffNetUnit); }
  int32_t custom_size() const { return I32(kEntryOffCustomSize); }
  int32_t count() const { return I32(kEntryOffCount); }
  int32_t net_offset() const { return I32(kEntryOffNetOffset); }
  int32_t host_offset() const { return I32(kEntryOffHostOffset); }
  uint16_t flags() const { return ReadU16(p, kEntryOffFlags); }
  int32_t size_net_offset() const { return I32(kEntryOffSizeNetOffset); }
  int32_t size_width() const { return I32(kEntryOffSizeWidth); }
  int32_t size_target() const { return I32(kEntryOffSizeTarget); }
  int32_t refer_width() const { return I32(kEntryOffReferWidth); }
  int32_t refer_host_offset() const { return I32(kEntryOffReferHostOffset); }
  int32_t selector_width() const { return I32(kEntryOffSelectorWidth); }
  int32_t selector_host_offset() const { return I32(kEntryOffSelectorHostOffset); }
  int32_t nested_meta() const { return I32(kEntryOffNestedMeta); }
  int32_t pointer_extent() const { return I32(kEntryOffPointerExtent); }
  int32_t max_id() const { return I32(kEntryOffMaxId); }
  int32_t min_id() const { return I32(kEntryOffMinId); }
  int32_t default_length() const { return I32(kEntryOffDefaultLength); }
  int32_t default_offset() const { return I32(kEntryOffDefaultOffset); }
  // Union and struct entries are walked through a nested meta; all other types are copied
  // directly.
  bool is_nested() const { return type() == kTypeUnion || type() == kTypeStruct; }
};

struct Meta : Record {
  int32_t base_version() const { return I32(kMetaOffBaseVersion); }
  int32_t cur_version() const { return I32(kMetaOffCurVersion); }
  bool is_union() const { return I32(kMetaOffType) == kTypeUnion; }
  int32_t host_size() const { return I32(kMetaOffHostSize); }
  // A nonzero custom size replaces host_size only in the length reported after a successful call.
  // The walker still steps array elements by host_size.
  int32_t reported_host_size() const {
    int32_t custom = I32(kMetaOffCustomHostSize);
    return custom != 0 ? custom : host_size();
  }
  int32_t entry_count() const { return I32(kMetaOffEntryCount); }
  int32_t indicator_min_version() const { return I32(kMetaOffIndicatorMinVersion); }
  int32_t size_net_offset() const { return I32(kMetaOffSizeNetOffset); }
  int32_t size_width() const { return I32(kMetaOffSizeWidth); }
  int32_t size_target() const { return I32(kMetaOffSizeTarget); }
  int32_t indicator_net_offset() const { return I32(kMetaOffIndicatorNetOffset); }
  int32_t indicator_host_offset() const { return I32(kMetaOffIndicatorHostOffset); }
  int32_t indicator_width() const { return I32(kMetaOffIndicatorWidth); }

  // Subtracting the stored self offset gives back the data base, whichever meta of the block p
  // points at.
  const unsigned char* data_base() const { return p - I32(kMetaOffSelf); }
  // Entry 2, for example, lies at p + 184 + 2 × 180 = p + 544. The index is not checked against
  // entry_count.
  Entry entry(int index) const { return Entry{{p + kMetaHeaderSize + index * kEntrySize}}; }
  Meta nested(const Entry& e) const { return Meta{{data_base() + e.nested_meta()}}; }
  const char* name() const { return reinterpret_cast<const char*>(data_base() + I32(kMetaOffName)); }
  const char* entry_name(const Entry& e) const {
    return reinterpret_cast<const char*>(data_base() + e.I32(kEntryOffName));
  }
  // The default's bytes live in the block; SetDefault copies default_length of them.
  const unsigned char* default_value(const Entry& e) const { return data_base() + e.default_offset(); }
};

}  // namespace pellax
