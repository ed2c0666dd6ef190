// Meta lookup by name in a metalib block.
#include <cstring>

#include "lib_src/pellax/pellax.h"
#include "lib_src/pellax/pellax_error.h"
#include "lib_src/pellax/pellax_layout.h"

namespace {

using namespace pellax;

// All three header fields must match; a block of another build is refused as a whole.
bool HeaderRecognised(const unsigned char* lib) {
  return ReadU16(lib, kLibOffMagic) == kLibMagic && ReadU16(lib, kLibOffBuild) == kLibBuild &&
         static_cast<uint32_t>(ReadI32(lib, kLibOffWord)) == kLibHeaderWord;
}

Meta AsMeta(const PellaxMeta* meta) { return Meta{{reinterpret_cast<const unsigned char*>(meta)}}; }

}  // namespace

// Null arguments return null without touching the last-error word. An unknown name also returns
// null and leaves it unchanged; only an unrecognised header sets it.
const PellaxMeta* pellax_find_meta(const PellaxLib* lib, const char* name) {
  if (lib == nullptr || name == nullptr) return nullptr;
  const unsigned char* block = reinterpret_cast<const unsigned char*>(lib);
  if (!HeaderRecognised(block)) {
    pellax::SetLastError(PELLAX_ERR_BAD_LIB);
    return nullptr;
  }
  const unsigned char* base = block + kLibDataBase;
  // Searches the sorted index by halving. Pair `mid` lies at mid × 8, with its name offset first
  // and its meta offset at +4. A meta count of 0 makes high −1, so the loop never runs.
  const unsigned char* index = base + ReadI32(block, kLibOffNameIndex);
  int low = 0;
  int high = ReadI32(block, kLibOffMetaCount) - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    const char* candidate = reinterpret_cast<const char*>(base + ReadI32(index, mid * 8));
    int order = strcmp(name, candidate);
    if (order == 0) {
      return reinterpret_cast<const PellaxMeta*>(base + ReadI32(index, mid * 8 + 4));
    }
    if (order < 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return nullptr;
}

// These accessors take a non-null meta and read its record directly.
const char* pellax_meta_name(const PellaxMeta* meta) { return AsMeta(meta).name(); }

int32_t pellax_meta_host_size(const PellaxMeta* meta) { return AsMeta(meta).host_size(); }

int32_t pellax_meta_current_version(const PellaxMeta* meta) { return AsMeta(meta).cur_version(); }

int32_t pellax_meta_base_version(const PellaxMeta* meta) { return AsMeta(meta).base_version(); }
