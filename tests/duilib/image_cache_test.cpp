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
using DuiLib::CRenderEngine;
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

// A GIF's logical screen of width x height and nothing in it.
std::string EmptyGif(uint16_t width, uint16_t height) {
  std::string gif = "GIF89a";
  gif += static_cast<char>(width & 0xFF);
  gif += static_cast<char>(width >> 8);
  gif += static_cast<char>(height & 0xFF);
  gif += static_cast<char>(height >> 8);
  gif += std::string("\0\0\0;", 4);  // no colour table, the trailer
  return gif;
}

// A JPEG with a comment, then a frame header of width x height, then its end.
std::string EmptyJpeg(uint16_t width, uint16_t height) {
  std::string jpeg("\xFF\xD8\xFF\xFE\x00\x06skin", 10);
  jpeg += std::string("\xFF\xC0\x00\x0B\x08", 5);
  jpeg += static_cast<char>(height >> 8);
  jpeg += static_cast<char>(height & 0xFF);
  jpeg += static_cast<char>(width >> 8);
  jpeg += static_cast<char>(width & 0xFF);
  jpeg += std::string("\x01\x01\x11\x00\xFF\xD9", 6);
  return jpeg;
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
      // Every format is sized from its header, before any decoder runs: 64
      // bytes that claim 256 million pixels cost nothing.
      {L"sixteen_thousand_square.bmp", EmptyRle8Bitmap(16000, 16000),
       L"16000 x 16000 pixels, more than 16777216"},
      {L"top_down_past_the_bound.bmp", EmptyRle8Bitmap(4096, static_cast<uint32_t>(-4097)),
       L"4096 x 4097 pixels, more than 16777216"},
      {L"screen_past_the_bound.gif", EmptyGif(5000, 5000), L"5000 x 5000 pixels, more than 16777216"},
      {L"frame_past_the_bound.jpg", EmptyJpeg(5000, 5000), L"5000 x 5000 pixels, more than 16777216"},
      // A format whose header the kit does not read is not decoded at all.
      {L"tiff_in_disguise.png", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'),
       L"no PNG, JPEG, GIF or BMP the kit reads"},
      {L"jpeg_without_a_frame.jpg", std::string("\xFF\xD8\xFF\xD9", 4),
       L"no PNG, JPEG, GIF or BMP the kit reads"},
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

// Each spelling the source takes for one file is one image, decoded once.
TEST_F(ImageCacheTest, SpellingsOfOneSkinFileShareOneImage) {
  for (bool archive : {true, false}) {
    SCOPED_TRACE(archive ? "archive" : "folder");
    if (archive) {
      CResourceSource::SetResourcePath(uikit_test::TestDir());
      ASSERT_TRUE(CResourceSource::SetResourceZip(L"res.zip"));
    } else {
      uikit_test::UseSkinFolder();
    }
    CPaintManagerUI manager;
    const uint64_t before = CRenderEngine::DecodedImageBytes();
    Gdiplus::Bitmap* image = manager.GetImage(L"img/blue.png");
    ASSERT_NE(nullptr, image);
    const uint64_t one = CRenderEngine::DecodedImageBytes() - before;
    for (const wchar_t* spelling : {L"IMG/BLUE.PNG", L"img\\blue.png", L"Img\\Blue.Png"}) {
      EXPECT_EQ(image, manager.GetImage(spelling)) << spelling;
    }
    EXPECT_EQ(before + one, CRenderEngine::DecodedImageBytes());
  }
  uikit_test::UseSkinFolder();
}

// The decoded images of the process have a budget: one that would pass it
// is not decoded, logged, and remembered like any other refusal.
TEST_F(ImageCacheTest, ImagesPastTheBudgetOfDecodedBytesAreRefused) {
  for (const wchar_t* name : {L"first.png", L"second.png", L"third.png"}) {
    ASSERT_TRUE(testsupport::WriteTextFile(scratch_.Join(name), png_));
  }
  CPaintManagerUI manager;
  const uint64_t before = CRenderEngine::DecodedImageBytes();
  ASSERT_NE(nullptr, manager.GetImageFile(scratch_.Join(L"first.png")));
  const uint64_t one = CRenderEngine::DecodedImageBytes() - before;
  ASSERT_GT(one, 0u);
  CRenderEngine::SetDecodedImageBudgetForTest(before + 2 * one);
  EXPECT_NE(nullptr, manager.GetImageFile(scratch_.Join(L"second.png")));
  for (int paint = 0; paint < 3; ++paint)
    EXPECT_EQ(nullptr, manager.GetImageFile(scratch_.Join(L"third.png")));
  CRenderEngine::SetDecodedImageBudgetForTest(0);
  EXPECT_EQ(before + 2 * one, CRenderEngine::DecodedImageBytes());
  EXPECT_EQ(1u, LinesWith(L"would pass the"));
}

}  // namespace
