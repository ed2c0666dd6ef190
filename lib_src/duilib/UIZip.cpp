// Zip archive reading for the skin archive; any thread, one archive per object.
#include "lib_src/duilib/UIZip.h"

#include <windows.h>
#include <zlib.h>

#include <cstring>

#include "common/text_convert.h"
#include "lib_src/duilib/UIFile.h"
#include "lib_src/duilib/UIInflate.h"
#include "lib_src/duilib/UILog.h"

namespace DuiLib {
namespace {

// These follow the zip format: the signatures of the end record, the central header and the local
// header, the fixed sizes of those records before their variable name, extra and comment fields,
// and the only two compression methods this reader accepts.
constexpr uint32_t kEndOfCentralDirSig = 0x06054b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Reads a little-endian 16-bit value and does no bounds check, so the caller must know that at+1
// lies inside b. Each byte goes through uint8_t so that a negative char does not sign-extend:
// bytes 0x34, 0x12 give 0x1234.
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Joins two 16-bit reads with the low half first, so bytes 01 02 03 04 give 0x04030201. The caller
// must know that four bytes from `at` lie inside b.
uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

// Sizes `out` to the uncompressed size the central directory declares, then inflates a raw deflate
// stream into exactly that many bytes. Whether a stream that yields another length is refused is
// up to InflateExactly.
bool Inflate(const char* data, size_t size, size_t expected, std::string& out) {
  out.assign(expected, '\0');
  return InflateExactly(reinterpret_cast<const uint8_t*>(data), size, DeflateWrap::kRaw,
                        reinterpret_cast<uint8_t*>(&out[0]), expected);
}

}  // namespace

// Only ASCII A–Z are lowered and each backslash becomes a slash, so "Skin\\Main.XML" and
// "skin/main.xml" give the same key. Bytes of multibyte UTF-8 sequences are all 0x80 or above and
// stay unchanged.
std::string ZipArchive::NormalizeName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The wide form converts to UTF-8 first. Stored names are the archive's raw bytes, so a lookup
// matches only when the archive stores its names in UTF-8.
std::string ZipArchive::NormalizeName(const std::wstring& name) { return NormalizeName(Utf8FromWide(name)); }

// The read is capped at kMaxArchiveBytes. The error code is what separates the too-large message
// from a plain read failure.
bool ZipArchive::OpenFile(const std::wstring& path) {
  m_open = false;
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kMaxArchiveBytes)) {
    // Read right after the failed call, before logging can change the thread's last error.
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_TOO_LARGE) {
      KitLog().LogE(L"[ZipArchive] %s is larger than %u bytes; not read", path.c_str(), kMaxArchiveBytes);
    } else {
      KitLog().LogE(L"[ZipArchive] cannot read %s (err=%u)", path.c_str(), error);
    }
    return false;
  }
  return Open(std::move(bytes));
}

// Takes the bytes over and rebuilds the entry map from nothing, so no entry of an earlier archive
// is left once this returns.
bool ZipArchive::Open(std::string bytes) {
  m_bytes = std::move(bytes);
  m_entries.clear();
  m_open = ReadCentralDirectory();
  if (!m_open) {
    KitLog().LogE(L"[ZipArchive] not a readable zip archive (%u bytes)",
                  static_cast<unsigned>(m_bytes.size()));
    // A directory that fails partway may already have added entries; clearing them keeps Find from
    // returning anything from a rejected archive.
    m_entries.clear();
  }
  return m_open;
}

bool ZipArchive::ReadCentralDirectory() {
  if (m_bytes.size() < kEndRecordSize) return false;
  // The end record sits at the end, followed by a comment of up to 64 KiB.
  size_t end = std::string::npos;
  // The end record can start at most 22 + 0xFFFF bytes before the end. For a 100-byte archive
  // lowest is 0; for a 100000-byte archive it is 100000 − 22 − 65535 = 34443.
  const size_t lowest =
      m_bytes.size() > kEndRecordSize + 0xFFFF ? m_bytes.size() - kEndRecordSize - 0xFFFF : 0;
  // The post-decrement makes size − 22 the first offset tested, so each Get32 stays inside the
  // buffer. The scan runs backwards and stops at the first signature found from the end, with
  // `lowest` as the last offset tested.
  for (size_t at = m_bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
    if (Get32(m_bytes, at) == kEndOfCentralDirSig) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  const size_t size = m_bytes.size();
  // The entry count at offset 10 is 16-bit, so at most 65535 entries are read, and a count of 0
  // opens an archive with no entries. The directory start at offset 16 is trusted only as far as
  // the header checks below allow.
  const uint16_t count = Get16(m_bytes, end + 10);
  size_t at = Get32(m_bytes, end + 16);
  for (uint16_t i = 0; i < count; ++i) {
    // Each header must fit in the archive and begin with the central signature. One bad header
    // rejects the whole archive.
    if (RunsPast(size, at, kCentralHeaderSize) || Get32(m_bytes, at) != kCentralHeaderSig) return false;
    Entry entry;
    entry.method = Get16(m_bytes, at + 10);
    entry.crc = Get32(m_bytes, at + 16);
    entry.compressedSize = Get32(m_bytes, at + 20);
    entry.size = Get32(m_bytes, at + 24);
    const uint16_t nameLen = Get16(m_bytes, at + 28);
    const uint16_t extraLen = Get16(m_bytes, at + 30);
    const uint16_t commentLen = Get16(m_bytes, at + 32);
    entry.localOffset = Get32(m_bytes, at + 42);
    // Only the name is bounds-checked here. The extra and comment lengths are only skipped, and
    // the next header's check catches a step past the end.
    if (RunsPast(size, at + kCentralHeaderSize, size_t{nameLen})) return false;
    const std::string name = m_bytes.substr(at + kCentralHeaderSize, nameLen);
    // A later entry of the same name does not hide the first, as with folders.
    m_entries.emplace(NormalizeName(name), entry);
    // No wrap: `at` lies within the archive; a step past its end fails the
    // next header's check.
    at += kCentralHeaderSize + nameLen + extraLen + commentLen;
  }
  return true;
}

// Lookups go through the same normalisation as the stored names, so case and slash style never
// affect a match.
const ZipArchive::Entry* ZipArchive::Find(const std::wstring& name) const {
  auto it = m_entries.find(NormalizeName(name));
  return it == m_entries.end() ? nullptr : &it->second;
}

bool ZipArchive::Contains(const std::wstring& name) const { return Find(name) != nullptr; }

bool ZipArchive::Read(const std::wstring& name, std::string& out) const {
  const Entry* entry = Find(name);
  if (!entry) return false;
  // Skin files are small; a larger one is a damaged or hostile archive, and
  // inflating and parsing it would cost gigabytes.
  if (entry->size > kMaxSkinFileBytes) {
    KitLog().LogE(L"[ZipArchive] %s is larger than %u bytes (%u); not read", name.c_str(),
                  static_cast<unsigned>(kMaxSkinFileBytes), entry->size);
    return false;
  }
  // The local header is checked on its own. Its name and extra lengths, at offsets 26 and 28, can
  // differ from the central copy, and the data starts after the local lengths.
  const size_t size = m_bytes.size();
  const size_t local = entry->localOffset;
  if (RunsPast(size, local, kLocalHeaderSize) || Get32(m_bytes, local) != kLocalHeaderSig) {
    KitLog().LogE(L"[ZipArchive] bad local header for %s", name.c_str());
    return false;
  }
  // Both 16-bit lengths are summed in size_t, so names is at most 131070 and cannot wrap.
  const size_t names = size_t{Get16(m_bytes, local + 26)} + Get16(m_bytes, local + 28);
  // The first check puts local + 30 + names within size, so the second check starts inside the
  // archive and is again free of sums that could wrap.
  if (RunsPast(size, local + kLocalHeaderSize, names) ||
      RunsPast(size, local + kLocalHeaderSize + names, size_t{entry->compressedSize})) {
    KitLog().LogE(L"[ZipArchive] entry %s runs past the archive", name.c_str());
    return false;
  }
  const size_t data = local + kLocalHeaderSize + names;
  std::string content;
  if (entry->method == kMethodStored) {
    // A stored entry must declare equal sizes. A mismatch fails without a log message.
    if (entry->compressedSize != entry->size) return false;
    content = m_bytes.substr(data, entry->size);
  } else if (entry->method == kMethodDeflated) {
    if (!Inflate(m_bytes.data() + data, entry->compressedSize, entry->size, content)) {
      KitLog().LogE(L"[ZipArchive] cannot inflate %s", name.c_str());
      return false;
    }
  } else {
    KitLog().LogE(L"[ZipArchive] %s uses unsupported method %u", name.c_str(), entry->method);
    return false;
  }
  // The CRC covers the uncompressed content for both methods. `out` is only written after it
  // matches, so a failed read leaves the caller's string as it was.
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  if (crc != entry->crc) {
    KitLog().LogE(L"[ZipArchive] CRC mismatch in %s", name.c_str());
    return false;
  }
  out = std::move(content);
  return true;
}

}  // namespace DuiLib
