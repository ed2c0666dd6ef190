// The paint manager's images by name: a file that is there but not an
// image is read, decoded and logged once however often a paint asks for it,
// and so is one the skin archive lacks; a file missing from disk is looked
// for again, as a picture may still be on its way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/logger.h"
#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"
#include "tests/support/test_support.h"

using DuiLib::CPaintManagerUI;
using DuiLib::CResourceSource;

namespace {

std::vector<std::wstring>* g_lines = nullptr;

void CaptureLine(const wchar_t* line) {
  if (g_lines) g_lines->push_back(line);
}

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(CResourceSource::ReadFile(L"img/blue.png", png_));
    g_lines = &lines_;
    SetDebugSinkForTest(&CaptureLine);
  }
  void TearDown() override {
    SetDebugSinkForTest(nullptr);
    g_lines = nullptr;
  }

  size_t LinesWith(const wchar_t* text) const {
    size_t count = 0;
    for (const std::wstring& line : lines_) count += line.find(text) != std::wstring::npos;
    return count;
  }
  size_t DecodeErrors() const { return LinesWith(L"cannot decode image"); }

  testsupport::ScratchDir scratch_;
  std::string png_;
  std::vector<std::wstring> lines_;
};

TEST_F(ImageCacheTest, AFileThatDoesNotDecodeIsTriedOnce) {
  struct Case {
    const wchar_t* name;
    std::string bytes;
  };
  const Case cases[] = {
      {L"truncated.png", png_.substr(0, png_.size() / 2)},
      {L"not_an_image.png", "not a picture at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines_.clear();
    const std::wstring path = scratch_.Join(c.name);
    ASSERT_TRUE(testsupport::WriteTextFile(path, c.bytes));
    CPaintManagerUI manager;
    for (int paint = 0; paint < 10; ++paint) EXPECT_EQ(nullptr, manager.GetImage(path));
    EXPECT_EQ(1u, DecodeErrors());
    // Remembered as failed: not read again, so a later fix of the file
    // shows only in a new window.
    ASSERT_TRUE(testsupport::WriteTextFile(path, png_));
    EXPECT_EQ(nullptr, manager.GetImage(path));
  }
}

TEST_F(ImageCacheTest, AMissingFileIsLookedForAgain) {
  const std::wstring path = scratch_.Join(L"arrives_later.png");
  CPaintManagerUI manager;
  EXPECT_EQ(nullptr, manager.GetImage(path));
  ASSERT_TRUE(testsupport::WriteTextFile(path, png_));
  Gdiplus::Bitmap* image = manager.GetImage(path);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(image, manager.GetImage(path)) << "decoded once, then kept";
  EXPECT_EQ(0u, DecodeErrors());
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
