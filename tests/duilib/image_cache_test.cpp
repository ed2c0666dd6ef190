// The paint manager's images: a file that is there but not an image, or one
// of more pixels than the kit decodes, is read, decoded and logged once
// however often a paint asks for it, and so is one the skin source lacks or
// refuses; a picture file missing from disk is looked for again, as it may
// still be on its way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/logger.h"
#include "lib_src/duilib/UIFile.h"
#include "lib_src/duilib/UIPngDecode.h"
#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

using DuiLib::CPaintManagerUI;
using DuiLib::CResourceSource;

namespace {

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(CResourceSource::ReadFile(L"img/blue.png", png_));
  }

  size_t LinesWith(const wchar_t* text) const { return log_.Count(text); }
  size_t DecodeErrors() const { return LinesWith(L"cannot decode image"); }

  testsupport::ScratchDir scratch_;
  std::string png_;
  testsupport::LogCapture log_;
};

// A bitmap of width x height, run-length coded and ended at once: a few
// bytes for any number of pixels.
std::string EmptyRle8Bitmap(uint32_t width, uint32_t height) {
  constexpr uint32_t kHeaders = 14 + 40 + 256 * 4;
  std::string bmp;
  auto put = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp += "BM";
  put(kHeaders + 2, 4);
  put(0, 4);
  put(kHeaders, 4);
  put(40, 4);
  put(width, 4);
  put(height, 4);
  put(1, 2);  // planes
  put(8, 2);  // bits per pixel
  put(BI_RLE8, 4);
  put(2, 4);  // bytes of pixel data
  put(0, 4);
  put(0, 4);
  put(256, 4);  // colours
  put(0, 4);
  bmp.append(256 * 4, '\0');
  bmp += std::string("\0\1", 2);  // end of the bitmap
  return bmp;
}

TEST_F(ImageCacheTest, AFileThatDoesNotDecodeIsTriedOnce) {
  static_assert(DuiLib::kMaxImagePixels == 4096 * 4096, "the sizes below are just past it");
  struct Case {
    const wchar_t* name;
    std::string bytes;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {L"truncated.png", png_.substr(0, png_.size() / 2), L"cannot decode image"},
      {L"not_an_image.png", "not a picture at all", L"cannot decode image"},
      // Black and white, left to GDI+: 144 million pixels in 20 KB.
      {L"twelve_thousand_square.png", uikit_test::ZeroPng(12000, 12000, 1, 0),
       L"12000 x 12000 pixels, more than 16777216"},
      {L"one_row_past_the_bound.png", uikit_test::ZeroPng(4096, 4097, 8, 6),
       L"4096 x 4097 pixels, more than 16777216"},
      // Its size comes from GDI+, before GDI+ draws it anywhere.
      {L"one_row_past_the_bound.bmp", EmptyRle8Bitmap(4096, 4097), L"4096 x 4097 pixels, more than 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    const std::wstring path = scratch_.Join(c.name);
    ASSERT_TRUE(testsupport::WriteTextFile(path, c.bytes));
    CPaintManagerUI manager;
    for (int paint = 0; paint < 10; ++paint) EXPECT_EQ(nullptr, manager.GetImageFile(path));
    EXPECT_EQ(1u, DecodeErrors());
    EXPECT_EQ(1u, LinesWith(c.reason));
    // Remembered as failed: not read again, so a later fix of the file
    // shows only in a new window.
    ASSERT_TRUE(testsupport::WriteTextFile(path, png_));
    EXPECT_EQ(nullptr, manager.GetImageFile(path));
  }
}

TEST_F(ImageCacheTest, AMissingFileIsLookedForAgain) {
  const std::wstring path = scratch_.Join(L"arrives_later.png");
  CPaintManagerUI manager;
  EXPECT_EQ(nullptr, manager.GetImageFile(path));
  ASSERT_TRUE(testsupport::WriteTextFile(path, png_));
  Gdiplus::Bitmap* image = manager.GetImageFile(path);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(image, manager.GetImageFile(path)) << "decoded once, then kept";
  EXPECT_EQ(0u, DecodeErrors());
}

// A picture the program names by path is read under the bound of the skin's
// own files: one byte more is not read at all, and not looked for again.
TEST_F(ImageCacheTest, APictureFileOverTheBoundIsNotRead) {
  std::string padded = png_;
  const size_t end = padded.size() - 12;  // before the end chunk
  padded.insert(
      end, uikit_test::PngChunk("tEXt", std::string(DuiLib::kMaxSkinFileBytes - padded.size() - 12, 'x')));
  ASSERT_EQ(DuiLib::kMaxSkinFileBytes, padded.size());
  const struct {
    const wchar_t* name;
    std::string bytes;
    bool shown;
  } cases[] = {
      {L"at_the_bound.png", padded, true},
      {L"one_byte_past.png", padded + " ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    const std::wstring path = scratch_.Join(c.name);
    ASSERT_TRUE(testsupport::WriteTextFile(path, c.bytes));
    CPaintManagerUI manager;
    for (int paint = 0; paint < 10; ++paint) EXPECT_EQ(c.shown, manager.GetImageFile(path) != nullptr);
    EXPECT_EQ(c.shown ? 0u : 1u, LinesWith(L"is larger than 1048576 bytes"));
  }
}

// What a skin names comes from its source: a path of the disk is refused,
// once, however often a paint asks.
TEST_F(ImageCacheTest, ASkinImageNamedByAPathOfTheDiskIsRefusedOnce) {
  const std::wstring path = scratch_.Join(L"on_disk.png");
  ASSERT_TRUE(testsupport::WriteTextFile(path, png_));
  CPaintManagerUI manager;
  ASSERT_NE(nullptr, manager.GetImageFile(path));
  for (int paint = 0; paint < 10; ++paint) EXPECT_EQ(nullptr, manager.GetImage(path));
  EXPECT_EQ(1u, LinesWith(L"is no file of the skin source"));
}

TEST_F(ImageCacheTest, AnImageTheArchiveLacksIsLookedForOnce) {
  CResourceSource::SetResourcePath(uikit_test::TestDir());
  ASSERT_TRUE(CResourceSource::SetResourceZip(L"res.zip"));
  {
    CPaintManagerUI manager;
    for (int paint = 0; paint < 10; ++paint) EXPECT_EQ(nullptr, manager.GetImage(L"img/not_there.png"));
    EXPECT_NE(nullptr, manager.GetImage(L"img/blue.png"));
  }
  uikit_test::UseSkinFolder();
  EXPECT_EQ(1u, LinesWith(L"img/not_there.png"));
}

}  // namespace
