// Image headers read field by field; one pass over a JPEG's segment headers
// at most.
#include "lib_src/duilib/UIImageHeader.h"

#include <cstring>

#include "lib_src/duilib/UIPngDecode.h"

namespace DuiLib {
namespace {

uint32_t Byte(const std::string& bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }
uint32_t Little16(const std::string& bytes, size_t at) { return Byte(bytes, at) | Byte(bytes, at + 1) << 8; }
uint32_t Big16(const std::string& bytes, size_t at) { return Byte(bytes, at) << 8 | Byte(bytes, at + 1); }
uint32_t Little32(const std::string& bytes, size_t at) {
  return Little16(bytes, at) | Little16(bytes, at + 2) << 16;
}

bool StartsWith(const std::string& bytes, const char* magic) {
  const size_t length = std::strlen(magic);
  return bytes.size() >= length && bytes.compare(0, length, magic) == 0;
}

// Start-of-frame markers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadJpegSize(const std::string& bytes, uint32_t& width, uint32_t& height) {
  size_t at = 2;  // behind SOI
  while (at < bytes.size()) {
    if (Byte(bytes, at) != 0xFF) return false;
    while (at < bytes.size() && Byte(bytes, at) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return false;
    const uint32_t marker = Byte(bytes, at++);
    // Markers without a segment.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    // The image data or its end before any frame header: none to read.
    if (marker == 0xD9 || marker == 0xDA) return false;
    if (bytes.size() - at < 2) return false;
    const uint32_t length = Big16(bytes, at);
    if (length < 2 || bytes.size() - at < length) return false;
    if (IsFrameMarker(marker)) {
      if (length < 7) return false;
      height = Big16(bytes, at + 3);
      width = Big16(bytes, at + 5);
      return true;
    }
    at += length;
  }
  return false;
}

bool ReadBmpSize(const std::string& bytes, uint32_t& width, uint32_t& height) {
  constexpr size_t kInfoAt = 14;
  if (bytes.size() < kInfoAt + 4) return false;
  const uint32_t infoSize = Little32(bytes, kInfoAt);
  if (infoSize == 12) {  // the OS/2 core header: 16-bit sizes
    if (bytes.size() < kInfoAt + 8) return false;
    width = Little16(bytes, kInfoAt + 4);
    height = Little16(bytes, kInfoAt + 6);
    return true;
  }
  if (infoSize < 16 || bytes.size() < kInfoAt + 12) return false;
  const int32_t signedWidth = static_cast<int32_t>(Little32(bytes, kInfoAt + 4));
  const int32_t signedHeight = static_cast<int32_t>(Little32(bytes, kInfoAt + 8));
  if (signedWidth <= 0) return false;
  width = static_cast<uint32_t>(signedWidth);
  // A negative height is a top-down bitmap of that many rows.
  height = signedHeight < 0 ? 0u - static_cast<uint32_t>(signedHeight) : static_cast<uint32_t>(signedHeight);
  return true;
}

bool ReadSize(const std::string& bytes, ImageHeader& header) {
  if (ReadPngSize(bytes, header.width, header.height)) {
    header.format = ImageFormat::kPng;
    return true;
  }
  if (StartsWith(bytes, "\xFF\xD8")) {
    header.format = ImageFormat::kJpeg;
    return ReadJpegSize(bytes, header.width, header.height);
  }
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
    if (bytes.size() < 10) return false;
    header.format = ImageFormat::kGif;
    header.width = Little16(bytes, 6);
    header.height = Little16(bytes, 8);
    return true;
  }
  if (StartsWith(bytes, "BM")) {
    header.format = ImageFormat::kBmp;
    return ReadBmpSize(bytes, header.width, header.height);
  }
  return false;
}

}  // namespace

bool ReadImageHeader(const std::string& bytes, ImageHeader& header) {
  ImageHeader read;
  if (!ReadSize(bytes, read) || read.width == 0 || read.height == 0) return false;
  header = read;
  return true;
}

}  // namespace DuiLib
