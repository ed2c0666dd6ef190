// The kit's own PNG reader: pictures written with every row filter, with and
// without alpha, come out as GDI+ decodes them; damaged or unusual files are
// refused (GDI+ then reads them) without a crash.
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/com_owners.h"
#include "lib_src/duilib/UIPngDecode.h"
#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using DuiLib::DecodeSimplePng;
using DuiLib::PargbPicture;

namespace {

// Writes the value with its most significant byte first, the byte order of PNG's header fields: 17
// becomes 00 00 00 11.
void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& body) {
  out += uikit_test::PngChunk(type, body);
}

// Picks whichever of left, up and up-left lies nearest to left plus up minus up-left, with ties
// going to left and then to up. Example: a 10, b 20 and c 15 give p 15 and distances 5, 5 and 0,
// so c is picked.
uint8_t PaethOf(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// Row y uses filter y % 5, so every filter is taken.
std::string EncodePng(uint32_t width, uint32_t height, uint32_t channels, const std::vector<uint8_t>& px,
                      const std::string& extraChunk = "") {
  // Bytes per row without the filter byte: 3 per pixel for RGB, or 4 with alpha.
  const size_t stride = width * channels;
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    const int filter = static_cast<int>(y % 5);
    raw += static_cast<char>(filter);
    for (size_t i = 0; i < stride; ++i) {
      const int cur = px[y * stride + i];
      // Neighbours outside the picture count as zero: the left one for the first pixel of a row,
      // and the upper ones for the first row.
      const int left = i >= channels ? px[y * stride + i - channels] : 0;
      const int up = y > 0 ? px[(y - 1) * stride + i] : 0;
      const int upLeft = y > 0 && i >= channels ? px[(y - 1) * stride + i - channels] : 0;
      // The predictions in filter order are none, sub, up, average (rounded down) and Paeth. The
      // stored byte is the difference wrapped to 8 bits, which a reader adds back modulo 256.
      const int predicted[] = {0, left, up, (left + up) >> 1, PaethOf(left, up, upLeft)};
      raw += static_cast<char>(static_cast<uint8_t>(cur - predicted[filter]));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  // compress writes the real length back into packedSize, so the buffer sized by the bound is cut
  // down to it.
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, width);
  Put32(header, height);
  // Bit depth 8, then colour type 6 (RGBA) or 2 (RGB), then the compression, filter and interlace
  // bytes, all zero.
  header += std::string("\x08", 1) + static_cast<char>(channels == 4 ? 6 : 2) + std::string(3, '\0');
  PutChunk(png, "IHDR", header);
  // An extra chunk with a four byte body goes between IHDR and the data.
  if (!extraChunk.empty()) PutChunk(png, extraChunk.c_str(), "1234");
  // Split in two, as writers do with large pictures.
  PutChunk(png, "IDAT", packed.substr(0, packed.size() / 2));
  PutChunk(png, "IDAT", packed.substr(packed.size() / 2));
  PutChunk(png, "IEND", "");
  return png;
}

std::vector<uint8_t> Pattern(uint32_t width, uint32_t height, uint32_t channels) {
  std::vector<uint8_t> px(width * height * channels);
  uint32_t seed = 12345;
  for (size_t i = 0; i < px.size(); ++i) {
    seed = seed * 1103515245 + 12345;
    // Smooth areas and noise, fully clear and fully opaque pixels among them.
    px[i] = (i / channels) % 7 == 0 ? static_cast<uint8_t>(i % 3 == 0 ? 0 : 255)
                                    : static_cast<uint8_t>((seed >> 16) & 0xFF);
  }
  return px;
}

// GDI+'s reading of the same bytes, as premultiplied pixels.
std::vector<uint32_t> GdiplusPixels(const std::string& png, uint32_t width, uint32_t height) {
  std::vector<uint32_t> out(width * height);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, png.size());
  memcpy(::GlobalLock(memory), png.data(), png.size());
  ::GlobalUnlock(memory);
  IStream* raw = nullptr;
  // The stream is made to free the HGLOBAL when it is released. A failure returns an empty vector,
  // which then fails the test's size check.
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &raw))) return {};
  ComPtr<IStream> stream(raw);
  // Declared after stream, the bitmap is destroyed first, so it never outlives the stream it
  // reads.
  Gdiplus::Bitmap decoded(stream.get());
  Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data = {};
  data.Width = width;
  data.Height = height;
  data.Stride = static_cast<INT>(width * 4);
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = out.data();
  // UserInputBuf makes GDI+ write the converted pixels straight into out through Scan0, with rows
  // width times 4 bytes apart.
  if (decoded.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                       PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
    return {};
  }
  decoded.UnlockBits(&data);
  return out;
}

// Premultiplying may round either way: one step per channel is the same colour.
bool SameColour(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Each of the four bytes may differ by one: 0x80 against 0x81 passes, and 0x80 against 0x82
    // fails.
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
      return false;
  }
  return true;
}

TEST(PngDecodeTest, PicturesWithEveryFilterReadAsGdiplusReadsThem) {
  DuiLib::CGdiplusSession gdiplus;
  const struct {
    uint32_t width, height, channels;
  } cases[] = {{1, 1, 4}, {17, 11, 4}, {40, 23, 3}, {3, 9, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
    const std::string png = EncodePng(c.width, c.height, c.channels, Pattern(c.width, c.height, c.channels));
    PargbPicture picture;
    ASSERT_TRUE(DecodeSimplePng(png, picture));
    ASSERT_EQ(c.width, picture.width);
    ASSERT_EQ(c.height, picture.height);
    const std::vector<uint32_t> expected = GdiplusPixels(png, c.width, c.height);
    ASSERT_EQ(expected.size(), picture.pixels.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(SameColour(expected[i], picture.pixels[i]))
          << "pixel " << i << ": " << std::hex << picture.pixels[i] << " vs " << expected[i];
    }
  }
}

TEST(PngDecodeTest, DamagedOrUnusualPicturesAreLeftToGdiplus) {
  const std::string good = EncodePng(8, 8, 4, Pattern(8, 8, 4));
  std::string wrongDepth = good;
  // The offsets skip the 8 byte signature and IHDR's length and type fields. Depth sits 8 bytes
  // into IHDR's body, interlace 12 bytes in, and the width starts at byte 16.
  wrongDepth[8 + 8 + 8] = 16;  // bit depth in the header
  std::string interlaced = good;
  interlaced[8 + 8 + 12] = 1;
  std::string hugeWidth = good;
  hugeWidth.replace(16, 4, std::string("\x7f\xff\xff\xff", 4));
  std::string badData = good;
  badData[good.size() - 20] ^= 0x55;  // inside the compressed rows
  // A 7 byte file is shorter than the signature, and 40 bytes stops just past IHDR, inside the
  // first data chunk.
  const std::string cases[] = {
      "",
      good.substr(0, 7),
      good.substr(0, 40),
      good.substr(0, good.size() - 12),  // no end chunk
      wrongDepth,
      interlaced,
      hugeWidth,
      badData,
      EncodePng(8, 8, 4, Pattern(8, 8, 4), "gAMA"),
      EncodePng(8, 8, 4, Pattern(8, 8, 4), "PLTE"),
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    PargbPicture picture;
    // Each refused file must also leave pixels empty, so no half-decoded picture is handed on.
    EXPECT_FALSE(DecodeSimplePng(cases[i], picture)) << "case " << i;
    EXPECT_TRUE(picture.pixels.empty()) << "case " << i;
  }
  // Chunks that change nothing on screen are passed over.
  PargbPicture picture;
  // A tEXt chunk is accepted, while the gAMA and PLTE chunks above are refused.
  EXPECT_TRUE(DecodeSimplePng(EncodePng(8, 8, 4, Pattern(8, 8, 4), "tEXt"), picture));
}

}  // namespace
