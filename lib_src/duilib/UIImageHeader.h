// The size an image file states in its header, read without decoding any of
// it: the kit checks its bounds before a decoder (its own or GDI+'s) makes
// room for the pixels. Pure: any thread.
#pragma once

#include <cstdint>
#include <string>

namespace DuiLib {

enum class ImageFormat { kPng, kJpeg, kGif, kBmp };

struct ImageHeader {
  ImageFormat format = ImageFormat::kPng;
  uint32_t width = 0;
  uint32_t height = 0;
};

// False for a file of any other format, or one whose header is cut short,
// damaged or states no pixels. PNG: the IHDR chunk; JPEG: the first frame
// header, reached segment by segment; GIF: the logical screen; BMP: the
// information header (a bottom-up or top-down one alike).
bool ReadImageHeader(const std::string& bytes, ImageHeader& header);

}  // namespace DuiLib
