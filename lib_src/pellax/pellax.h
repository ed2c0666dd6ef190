// Pellax: metadata-driven serialisation. A metalib block describes record
// structures; pack turns a host structure into big-endian net bytes and
// unpack reads them back. Plain C-style functions, no heap, no locks: the
// last failure's text lives in one process-wide buffer.
#pragma once

#include <cstdint>

// Opaque views into a metalib block; they stay valid as long as the block.
struct PellaxLib;
struct PellaxMeta;

// A byte buffer: the caller sets iBuff to the capacity, the runtime sets it
// to the bytes used.
struct PellaxBuffer {
  char* pszBuff;
  int32_t iBuff;
};

enum PellaxError : int32_t {
  PELLAX_ERR_VERSION = static_cast<int32_t>(0x82010401),
  PELLAX_ERR_NET_SHORT = static_cast<int32_t>(0x82010402),
  PELLAX_ERR_REFER = static_cast<int32_t>(0x82010403),
  PELLAX_ERR_TOO_DEEP = static_cast<int32_t>(0x82010404),
  PELLAX_ERR_STRING = static_cast<int32_t>(0x82010406),
  PELLAX_ERR_HOST_SHORT = static_cast<int32_t>(0x82010407),
  PELLAX_ERR_BAD_LIB = static_cast<int32_t>(0x82010459),
  PELLAX_ERR_ARGS = static_cast<int32_t>(0x82010468),
  PELLAX_ERR_INDICATOR = static_cast<int32_t>(0x82010470),
  PELLAX_ERR_SIZEINFO_OVERFLOW = static_cast<int32_t>(0x82010479),
};

enum { PELLAX_MAX_DEPTH = 32, PELLAX_ERROR_TEXT_SIZE = 1024 };

// Finds a meta by name; null for null arguments, an unknown name, or a block
// whose header is not recognised (then the last-error word is set).
const PellaxMeta* pellax_find_meta(const PellaxLib* lib, const char* name);

// a_iVersion 0 (or above the meta's current version) means the current one.
// Returns 0 or a negative PellaxError; see pellax_error_text().
int pellax_pack(const PellaxMeta* a_pstMeta, PellaxBuffer* a_pstNet, PellaxBuffer* a_pstHost, int a_iVersion);
// Note the order: host before net.
int pellax_unpack(const PellaxMeta* a_pstMeta, PellaxBuffer* a_pstHost, PellaxBuffer* a_pstNet,
                  int a_iVersion);

// Text of the last pack/unpack failure; empty after a success.
const char* pellax_error_text();
// Set only by pellax_find_meta.
int32_t pellax_last_error();

// Small accessors for callers and tests.
const char* pellax_meta_name(const PellaxMeta* meta);
int32_t pellax_meta_host_size(const PellaxMeta* meta);
int32_t pellax_meta_current_version(const PellaxMeta* meta);
int32_t pellax_meta_base_version(const PellaxMeta* meta);

inline const PellaxLib* pellax_lib(const unsigned char* block) {
  return reinterpret_cast<const PellaxLib*>(block);
}
