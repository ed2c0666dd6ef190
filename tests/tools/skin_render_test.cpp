// The skin render tool: a skin of a folder or an archive drawn into a PNG
// whose pixels show the skin's controls.
#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include "tests/duilib/test_support.h"
#include "tests/support/child_process.h"
#include "tools/skin_render/skin_renderer.h"

namespace {

// Loads a written PNG through GDI+ so a test can check its size and sample its colours.
struct Png {
  explicit Png(const std::wstring& path) : bitmap(path.c_str()) {}
  DWORD Pixel(int x, int y) {
    Gdiplus::Color colour;
    bitmap.GetPixel(x, y, &colour);
    // GetValue gives ARGB; masking off the alpha byte leaves 0xRRGGBB to compare with the expected
    // colours.
    return colour.GetValue() & 0x00FFFFFF;
  }
  Gdiplus::Bitmap bitmap;
};

TEST(SkinRenderTest, RendersTheTestSkinFromTheFolderAndTheArchive) {
  const std::wstring sources[] = {uikit_test::TestDir() + L"skin", uikit_test::TestDir() + L"res.zip"};
  for (const std::wstring& source : sources) {
    skin_render::RenderRequest request;
    request.source = source;
    request.skin = L"test_window.xml";
    request.output = uikit_test::TestDir() + L"test_window.png";
    ::DeleteFileW(request.output.c_str());
    std::wstring error;
    ASSERT_TRUE(skin_render::RenderSkinToPng(request, &error)) << error.c_str();
    Png png(request.output);
    ASSERT_EQ(Gdiplus::Ok, png.bitmap.GetLastStatus());
    EXPECT_EQ(300u, png.bitmap.GetWidth());
    EXPECT_EQ(200u, png.bitmap.GetHeight());
    EXPECT_TRUE(uikit_test::Near(0x2040A0, png.Pixel(150, 15)));
    EXPECT_TRUE(uikit_test::Near(0xFF0000, png.Pixel(285, 15)));
    EXPECT_TRUE(uikit_test::Near(0x00C000, png.Pixel(50, 99)));
  }
}

TEST(SkinRenderTest, ScalesAndReportsMissingSkins) {
  skin_render::RenderRequest request;
  request.source = uikit_test::TestDir() + L"skin\\";
  request.skin = L"test_window.xml";
  request.output = uikit_test::TestDir() + L"test_window_150.png";
  // At 150 percent the 300-pixel width becomes 450, and the red sampled at (285, 15) at full size
  // is looked for near (430, 20); the source here also ends in a backslash.
  request.scalePercent = 150;
  std::wstring error;
  ASSERT_TRUE(skin_render::RenderSkinToPng(request, &error));
  Png png(request.output);
  EXPECT_EQ(450u, png.bitmap.GetWidth());
  EXPECT_TRUE(uikit_test::Near(0xFF0000, png.Pixel(430, 20)));
  // A stretched image keeps its colour up to its last column.
  EXPECT_TRUE(uikit_test::Near(0xFF0000, png.Pixel(208, 118), 8));

  // The same request with an unknown skin must fail and fill the error text.
  request.skin = L"no_such_skin.xml";
  EXPECT_FALSE(skin_render::RenderSkinToPng(request, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// Runs the tool's executable from its build folder; returns its exit code.
DWORD RunTool(const std::wstring& arguments) {
  // The executable is found relative to the test data folder: two levels up, then into the tool's
  // build folder.
  const std::wstring exe = uikit_test::TestDir() + L"..\\..\\tools\\skin_render\\skin_render.exe";
  return testsupport::ChildProcess(exe, arguments).Wait(60000);
}

TEST(SkinRenderToolTest, CommandLineWritesThePng) {
  const std::wstring out = uikit_test::TestDir() + L"tool_output.png";
  ::DeleteFileW(out.c_str());
  // Paths are quoted so spaces in them stay one argument; exit code 0 means the PNG was written, 1
  // a skin that cannot be rendered, 2 a wrong number of arguments.
  EXPECT_EQ(0u, RunTool(L"\"" + uikit_test::TestDir() + L"res.zip\" test_window.xml \"" + out + L"\""));
  Png png(out);
  EXPECT_EQ(300u, png.bitmap.GetWidth());
  EXPECT_EQ(1u, RunTool(L"\"" + uikit_test::TestDir() + L"skin\" missing.xml \"" + out + L"\""));
  EXPECT_EQ(2u, RunTool(L"only-one-argument"));
}

}  // namespace
