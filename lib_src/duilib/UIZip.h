// Reads entries of a zip archive held in memory: stored and deflated
// entries, names with "\" or "/" alike, looked up without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace DuiLib {

// True when `count` bytes from `at` do not all lie within `size` bytes. The
// offsets come from the archive; no sum is formed, so none can wrap, however
// narrow the type.
template <typename Size>
constexpr bool RunsPast(Size size, Size at, Size count) {
  return at > size || size - at < count;
}

class ZipArchive {
 public:
  // Far above any skin archive, and small enough to allocate in a 32-bit
  // process.
  static constexpr uint32_t kMaxArchiveBytes = 64u * 1024 * 1024;

  // Parses the central directory; false (and logged) for anything that is
  // not a readable zip archive.
  bool Open(std::string bytes);
  // An archive larger than kMaxArchiveBytes is not read at all.
  bool OpenFile(const std::wstring& path);
  bool IsOpen() const { return m_open; }
  bool Contains(const std::wstring& name) const;
  // The entry's bytes, checked against its CRC. False when the entry is
  // missing, larger than kMaxSkinFileBytes, uses another method, or is
  // damaged.
  bool Read(const std::wstring& name, std::string& out) const;
  // The name as entries are looked up: '\\' as '/', ASCII letters in lower
  // case, UTF-8.
  static std::string NormalizeName(const std::wstring& name);

 private:
  struct Entry {
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
  };
  static std::string NormalizeName(const std::string& name);
  bool ReadCentralDirectory();
  const Entry* Find(const std::wstring& name) const;

  std::string m_bytes;
  std::map<std::string, Entry> m_entries;
  bool m_open = false;
};

}  // namespace DuiLib
