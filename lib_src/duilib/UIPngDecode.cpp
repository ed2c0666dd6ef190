// PNG decoding of simple 8-bit RGB(A) pictures into premultiplied pixels.
#include "lib_src/duilib/UIPngDecode.h"

#include <cstdlib>
#include <cstring>

#include "lib_src/duilib/UIInflate.h"

namespace DuiLib {
namespace {

// The eight bytes every PNG file starts with; ReadChunks and ReadPngSize reject anything else
// before reading a chunk.
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG colour types: 2 is RGB with three bytes a pixel, 6 is RGBA with four. Any other type is left
// to GDI+.
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;

uint32_t BigEndian32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
};

// Reads the IHDR body at `at`. It accepts only 8-bit RGB or RGBA with both sides non-zero and the
// area within the pixel bound, so every later step can rely on 3 or 4 bytes a pixel.
bool ReadHeader(const std::string& b, size_t at, uint32_t length, Header& header) {
  if (length != 13) return false;
  header.width = BigEndian32(b, at);
  header.height = BigEndian32(b, at + 4);
  const uint8_t depth = static_cast<uint8_t>(b[at + 8]);
  const uint8_t colour = static_cast<uint8_t>(b[at + 9]);
  // The compression, filter method and interlace bytes must all be 0.
  const bool plain = b[at + 10] == 0 && b[at + 11] == 0 && b[at + 12] == 0;  // deflate, filters, no interlace
  if (depth != 8 || !plain || (colour != kColourRgb && colour != kColourRgba)) return false;
  if (header.width == 0 || header.height == 0) return false;
  // HasTooManyPixels multiplies in 64 bits, so two large 32-bit sides cannot wrap around and slip
  // under the bound.
  if (HasTooManyPixels(header.width, header.height)) return false;
  header.channels = colour == kColourRgba ? 4 : 3;
  return true;
}

// Colour management and colour keys are GDI+'s business: such a picture is
// not "simple".
bool ChangesColours(const char* type) {
  return std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0 ||
         std::memcmp(type, "cHRM", 4) == 0 || std::memcmp(type, "tRNS", 4) == 0;
}

// The header and the joined image data; false on any damage.
bool ReadChunks(const std::string& b, Header& header, std::string& data) {
  if (b.size() < sizeof(kSignature) || std::memcmp(b.data(), kSignature, sizeof(kSignature)) != 0)
    return false;
  size_t at = sizeof(kSignature);
  bool haveHeader = false;
  // A chunk needs 12 framing bytes: length, type and CRC, four each.
  while (b.size() - at >= 12) {
    const uint32_t length = BigEndian32(b, at);
    const char* type = b.data() + at + 4;
    // This compares against what is left rather than adding to `at`, so a huge length cannot
    // overflow. For example, with 100 bytes and `at` 8, the body can be at most 80 bytes.
    if (length > b.size() - at - 12) return false;
    const size_t body = at + 8;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (haveHeader || !ReadHeader(b, body, length, header)) return false;
      haveHeader = true;
    } else if (!haveHeader) {
      return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // IDAT bodies are joined in order into one zlib stream.
      data.append(b, body, length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // IEND ends the read; a file with no IDAT data fails.
      return !data.empty();
    } else if ((type[0] & 0x20) == 0 || ChangesColours(type)) {
      return false;  // a critical chunk this reader does not know
    }
    // Moves past the body and its four CRC bytes. The CRC is not read.
    at = body + length + 4;
  }
  // Running out of bytes before IEND fails.
  return false;
}

// Returns whichever of left, up and upLeft is nearest to left + up - upLeft, preferring left, then
// up. For left 10, up 20 and upLeft 15: p is 15, so pa is 5, pb is 5, pc is 0, and it returns 15.
uint8_t Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(pb <= pc ? up : upLeft);
}

// Undoes the row filters in place; `raw` holds a filter byte before each row.
bool Unfilter(std::vector<uint8_t>& raw, const Header& header) {
  const size_t bpp = header.channels;
  const size_t stride = header.width * bpp;
  const uint8_t* previous = nullptr;
  for (uint32_t y = 0; y < header.height; ++y) {
    // Each row is one filter byte followed by `stride` bytes.
    uint8_t* row = raw.data() + y * (stride + 1);
    const uint8_t filter = row[0];
    uint8_t* px = row + 1;
    for (size_t i = 0; i < stride; ++i) {
      // `left` is the same channel one pixel back, already unfiltered in this pass. It is 0 for
      // the first pixel.
      const int left = i >= bpp ? px[i - bpp] : 0;
      // `previous` is the row above, already unfiltered; it is null for the top row, so up and
      // upLeft count as 0 there.
      const int up = previous ? previous[i] : 0;
      const int upLeft = previous && i >= bpp ? previous[i - bpp] : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          px[i] = static_cast<uint8_t>(px[i] + left);
          break;
        case 2:
          px[i] = static_cast<uint8_t>(px[i] + up);
          break;
        case 3:
          // The sum is taken in int, so 200 + 100 averages to 150 instead of wrapping at 8 bits.
          px[i] = static_cast<uint8_t>(px[i] + ((left + up) >> 1));
          break;
        case 4:
          px[i] = static_cast<uint8_t>(px[i] + Paeth(left, up, upLeft));
          break;
        default:
          return false;
      }
    }
    previous = px;
  }
  return true;
}

// Rounds to nearest: r 200 at alpha 128 gives (25600 + 127) / 255 = 100. Opaque pixels skip the
// arithmetic.
uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Reads only the signature and the first chunk's header, 29 bytes in all. Unlike DecodeSimplePng,
// it accepts any size, depth or colour type.
bool ReadPngSize(const std::string& bytes, uint32_t& width, uint32_t& height) {
  constexpr size_t kHeaderEnd = sizeof(kSignature) + 8 + 13;
  if (bytes.size() < kHeaderEnd || std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
    return false;
  const size_t at = sizeof(kSignature);
  if (BigEndian32(bytes, at) != 13 || std::memcmp(bytes.data() + at + 4, "IHDR", 4) != 0) return false;
  width = BigEndian32(bytes, at + 8);
  height = BigEndian32(bytes, at + 12);
  return true;
}

bool DecodeSimplePng(const std::string& bytes, PargbPicture& picture) {
  Header header;
  std::string data;
  if (!ReadChunks(bytes, header, data)) return false;
  const size_t stride = header.width * header.channels;
  // For a 3 x 2 RGBA picture this is (12 + 1) * 2 = 26 bytes, the size InflateExactly is given to
  // fill.
  std::vector<uint8_t> raw((stride + 1) * header.height);
  if (!InflateExactly(reinterpret_cast<const uint8_t*>(data.data()), data.size(), DeflateWrap::kZlib,
                      raw.data(), raw.size()) ||
      !Unfilter(raw, header)) {
    return false;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(header.width) * header.height);
  for (uint32_t y = 0; y < header.height; ++y) {
    // The + 1 skips the row's filter byte.
    const uint8_t* px = raw.data() + y * (stride + 1) + 1;
    uint32_t* out = pixels.data() + static_cast<size_t>(y) * header.width;
    for (uint32_t x = 0; x < header.width; ++x, px += header.channels) {
      out[x] = Premultiplied(px[0], px[1], px[2], header.channels == 4 ? px[3] : 255);
    }
  }
  // `picture` is assigned only after every step succeeded, so an earlier false leaves it as it
  // was.
  picture.width = header.width;
  picture.height = header.height;
  picture.pixels = std::move(pixels);
  return true;
}

}  // namespace DuiLib
