// PNG decoding of the kit's own skin pictures (8-bit RGB or RGBA, not
// interlaced) straight into premultiplied pixels. Under Wine a GDI+ decode
// first loads the imaging codecs (about 20 ms on the first picture, 1 to
// 2 ms on each after); this costs a fraction of that. Any other kind of PNG
// is left to GDI+. Pure: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib {

struct PargbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  // Rows top to bottom, 0xAARRGGBB with the colours multiplied by alpha.
  std::vector<uint32_t> pixels;
};

// The most pixels the kit decodes one picture to, by its own decoder or by
// GDI+: 64 MiB of pixels. A small file can claim far more (a plain area
// compresses a thousandfold).
constexpr uint32_t kMaxImagePixels = 16u * 1024 * 1024;

// False, with `picture` untouched, for anything but a well-formed 8-bit
// RGB or RGBA PNG that is not interlaced and holds at most kMaxImagePixels.
bool DecodeSimplePng(const std::string& bytes, PargbPicture& picture);

// The size a PNG's header gives, read as a PNG decoder reads it: the
// signature, then the IHDR chunk. False for anything else.
bool ReadPngSize(const std::string& bytes, uint32_t& width, uint32_t& height);

// True when width x height is more than kMaxImagePixels.
constexpr bool HasTooManyPixels(uint64_t width, uint64_t height) { return width * height > kMaxImagePixels; }

}  // namespace DuiLib
