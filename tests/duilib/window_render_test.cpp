// Pixels of the test window drawn into a memory DC: background colours,
// images with alpha, state images after hovering and pushing, selection,
// progress, round pictures and text; a stretched image is scaled once.
#include <gtest/gtest.h>

#include "lib_src/duilib/UIImagePixels.h"
#include "lib_src/duilib/UIPngDecode.h"
#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;
using uikit_test::Capture;
using uikit_test::Near;
using uikit_test::TestWindow;

namespace {

// Colours are written as 0xRRGGBB, the order of a 32-bit DIB pixel read as a DWORD once its alpha
// byte is masked off.
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kCaptionBlue = 0x2040A0;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kGreen = 0x00C000;
constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kYellow = 0xFFFF00;
constexpr DWORD kMagenta = 0xFF00FF;
constexpr DWORD kBarBack = 0x202020;

class WindowRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(window.Open());
    hwnd = window.GetHWND();
  }
  ::testing::AssertionResult PixelIs(const Capture& capture, int x, int y, DWORD want, int tolerance = 3) {
    // Compares with Near at the given tolerance to allow for blending round-off; on failure it
    // prints the point and both colours in hex.
    const DWORD got = capture.Pixel(x, y);
    if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " is " << std::hex << got << " not " << want;
  }
  TestWindow window{L"test_window.xml"};
  HWND hwnd = nullptr;
};

TEST_F(WindowRenderTest, TheWindowTakesTheSkinsSize) {
  RECT rc;
  ::GetWindowRect(hwnd, &rc);
  EXPECT_EQ(300, rc.right - rc.left);
  EXPECT_EQ(200, rc.bottom - rc.top);
}

TEST_F(WindowRenderTest, DrawsColoursImagesAndStates) {
  Capture capture(hwnd);
  // The width is checked first so that every case point lies inside the capture.
  ASSERT_EQ(300, capture.width());
  // In the half-transparent case, black at 50% over white gives about 255 / 2 = 127 (0x7F) per
  // channel; tolerance 4 covers 127 against 128.
  struct Case {
    int x, y;
    DWORD colour;
    const char* what;
  } cases[] = {
      {150, 15, kCaptionBlue, "caption background behind a transparent control"},
      {285, 15, kRed, "button normal image"},
      {120, 79, kRed, "disabled image of a disabled button"},
      {20, 79, kBlue, "unselected option"},
      {50, 79, kYellow, "selected option of a group"},
      {80, 79, kBlue, "other option of the group"},
      {100, 150, kWhite, "root background"},
      {50, 99, kGreen, "filled part of the progress bar"},
      {250, 99, kBarBack, "empty part of the progress bar"},
      {270, 180, kYellow, "floating image"},
      {220, 180, 0x7F7F7F, "half-transparent black over white"},
      {160, 79, kMagenta, "centre of the round picture"},
      {151, 70, kWhite, "corner outside the round picture"},
  };
  for (const Case& c : cases) EXPECT_TRUE(PixelIs(capture, c.x, c.y, c.colour, 4)) << c.what;
}

// Hot shows green and pushed shows blue. After release the cursor is still over the button, so it
// stays hot and green; only WM_MOUSELEAVE restores the red normal image.
TEST_F(WindowRenderTest, HoverAndPushChangeTheButtonImage) {
  uikit_test::MoveMouse(hwnd, 285, 15);
  EXPECT_TRUE(PixelIs(Capture(hwnd), 285, 15, kGreen));
  uikit_test::MouseDown(hwnd, 285, 15);
  EXPECT_TRUE(PixelIs(Capture(hwnd), 285, 15, kBlue));
  uikit_test::MouseUp(hwnd, 285, 15);
  EXPECT_TRUE(PixelIs(Capture(hwnd), 285, 15, kGreen));
  ::PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  uikit_test::PumpMessages();
  EXPECT_TRUE(PixelIs(Capture(hwnd), 285, 15, kRed));
}

// No layout call or message pumping comes between these changes and the capture. The caption
// colour is ARGB with opaque alpha and reads back as 0x00FF00. Hiding the badge leaves the white
// root under 270,180, and the progress pixel at 250,99, empty before, turns to the filled green.
TEST_F(WindowRenderTest, ChangesFromCodeShowOnTheNextDraw) {
  window.Find<CProgressUI>(L"progress")->SetValue(100);
  window.Find<COptionUI>(L"check")->Selected(true);
  window.Find<CControlUI>(L"badge")->SetVisible(false);
  window.Find<CControlUI>(L"caption")->SetBkColor(0xFF00FF00);
  Capture capture(hwnd);
  EXPECT_TRUE(PixelIs(capture, 250, 99, kGreen));
  EXPECT_TRUE(PixelIs(capture, 20, 79, kYellow));
  EXPECT_TRUE(PixelIs(capture, 270, 180, kWhite));
  EXPECT_TRUE(PixelIs(capture, 150, 15, 0x00FF00));
}

// A picture file the program names by path is shown, as downloaded pictures
// are; the same path as a skin's image name shows nothing: a skin's images
// come from the skin source only.
TEST_F(WindowRenderTest, APictureOnDiskIsShownOnlyWhereTheProgramNamesIt) {
  // Each control gets both setters in turn. The file cases run first and show blue; then
  // SetBkImage with the same disk path replaces that image and leaves the white root showing.
  const std::wstring blue = uikit_test::TestDir() + L"skin\\img\\blue.png";
  const struct {
    const wchar_t* control;
    bool file;
    DWORD colour;
    const char* what;
  } cases[] = {
      {L"filler", true, kBlue, "a picture file named by the program"},
      {L"head", true, kBlue, "a round picture file named by the program"},
      {L"filler", false, kWhite, "a skin image named by a path of the disk"},
      {L"head", false, kWhite, "a round skin image named by a path of the disk"},
  };
  for (const auto& c : cases) {
    CControlUI* control = window.Find<CControlUI>(c.control);
    ASSERT_NE(nullptr, control);
    if (c.file) {
      control->SetBkImageFile(blue);
    } else {
      control->SetBkImage(blue);
    }
    // Layout is updated before GetPos so that the centre point is the control's current place.
    window.pm.UpdateLayout();
    const RECT place = control->GetPos();
    EXPECT_TRUE(
        PixelIs(Capture(hwnd), (place.left + place.right) / 2, (place.top + place.bottom) / 2, c.colour))
        << c.what;
  }
}

TEST_F(WindowRenderTest, TextIsDrawnInTheSkinsColour) {
  window.pm.UpdateLayout();
  const RECT info = window.Find<CControlUI>(L"info")->GetPos();
  Capture capture(hwnd);
  // Counts the pixels near the text colour 0x333333 (tolerance 0x30) inside the info rectangle;
  // more than 40 of them means glyphs were drawn, not just background.
  int dark = 0;
  for (int y = info.top; y < info.bottom; ++y) {
    for (int x = info.left; x < info.right; ++x) {
      if (Near(capture.Pixel(x, y), 0x333333, 0x30)) ++dark;
    }
  }
  EXPECT_GT(dark, 40) << "the Chinese text should leave glyph pixels";
}

}  // namespace

namespace {

// red.png decodes to 16 by 16, because dropping it ends 16 * 16 * 4 = 1024 bytes below the first
// count. The 64 by 32 draw adds a scaled copy of 64 * 32 * 4 = 8192 bytes, the second draw at the
// same size reuses it, and resetting the image frees both.
TEST(StretchedImageTest, IsScaledOnceAtTheSizeItIsDrawnAndDrawnLikeAtItsOwnSize) {
  uikit_test::UseSkinFolder();
  ImagePtr image = CRenderEngine::LoadImage(L"img/red.png");
  ASSERT_TRUE(image);
  EXPECT_NE(nullptr, DuiLib::DibOfImage(image.get())) << "decoded into a DIB section that blends read";
  const uint64_t decoded = CRenderEngine::DecodedImageBytes();
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  ScopedBitmap target = CreateDib32(screen, 64, 32, &bits);
  // The screen DC serves only to create the DIB and the memory DC, so it is released right after.
  ScopedMemoryDC dc(screen);
  ::ReleaseDC(nullptr, screen);
  ASSERT_TRUE(target.is_valid() && dc.is_valid());
  ScopedSelect select(dc.get(), target.get());
  const RECT wide = {0, 0, 64, 32};
  CRenderEngine::DrawImage(dc.get(), image.get(), wide);
  EXPECT_EQ(decoded + 64 * 32 * 4, CRenderEngine::DecodedImageBytes());
  CRenderEngine::DrawImage(dc.get(), image.get(), wide);
  EXPECT_EQ(decoded + 64 * 32 * 4, CRenderEngine::DecodedImageBytes()) << "scaled again";
  const DWORD* pixels = static_cast<const DWORD*>(bits);
  // Index 16 * 64 + 40 is row 16, column 40 of the 64-pixel-wide DIB, inside the drawn area.
  EXPECT_TRUE(Near(kRed, pixels[16 * 64 + 40] & 0xFFFFFF));
  // The copy goes with its image.
  image.reset();
  EXPECT_EQ(decoded - 16 * 16 * 4, CRenderEngine::DecodedImageBytes());
}

// A control of any size may draw an image: a scaled copy past the pixel
// bound is not kept, and the image is drawn stretched straight away.
TEST(StretchedImageTest, NoScaledCopyPastThePixelBound) {
  uikit_test::UseSkinFolder();
  ImagePtr image = CRenderEngine::LoadImage(L"img/red.png");
  ASSERT_TRUE(image);
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  ScopedBitmap target = CreateDib32(screen, 64, 32, &bits);
  ScopedMemoryDC dc(screen);
  ::ReleaseDC(nullptr, screen);
  ASSERT_TRUE(target.is_valid() && dc.is_valid());
  ScopedSelect select(dc.get(), target.get());
  const uint64_t decoded = CRenderEngine::DecodedImageBytes();
  static_assert(DuiLib::kMaxImagePixels == 4096 * 4096, "one column past it below");
  // 4097 * 4096 is 4096 pixels past kMaxImagePixels, so no scaled copy is kept and the byte count
  // stays the same, while the 64 by 32 target still turns red.
  const RECT huge = {0, 0, 4097, 4096};
  CRenderEngine::DrawImage(dc.get(), image.get(), huge);
  EXPECT_EQ(decoded, CRenderEngine::DecodedImageBytes());
  const DWORD* pixels = static_cast<const DWORD*>(bits);
  EXPECT_TRUE(Near(kRed, pixels[16 * 64 + 40] & 0xFFFFFF)) << "drawn all the same";
  const RECT full = {0, 0, 4097, 4096};
  const RECT part = {0, 0, 64, 32};
  // Drawing a part against the same oversized bound likewise keeps no copy.
  CRenderEngine::DrawImagePart(dc.get(), image.get(), part, full);
  EXPECT_EQ(decoded, CRenderEngine::DecodedImageBytes());
}

}  // namespace
