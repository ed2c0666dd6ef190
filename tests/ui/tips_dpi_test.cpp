// The overlay's scale: the debug setting is a percentage and wins over the
// monitor's DPI. Runs alone in its own folder: it writes "debug.ini" beside
// itself, which turns on debug mode for every program in that folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/cmdline.h"
#include "tests/ui/tips_test_support.h"
#include "tests/duilib/test_support.h"
#include "ui/tips_wnd.h"

namespace {

class DebugIni {
 public:
  explicit DebugIni(const char* content) : m_path(uikit_test::TestDir() + L"debug.ini") {
    FILE* file = _wfopen(m_path.c_str(), L"wb");
    if (file) {
      fputs(content, file);
      fclose(file);
    }
  }
  ~DebugIni() { _wremove(m_path.c_str()); }

 private:
  std::wstring m_path;
};

int OverlayScale() {
  tips_test::ParentWindow parent(100, 100, 462, 652);
  auto tips = std::make_shared<CTipsWnd>(nullptr);
  EXPECT_TRUE(tips->AttachToParent(parent.hwnd()));
  const int scale = tips->GetPaintManager()->GetDPIObj()->GetScale();
  ::DestroyWindow(tips->GetHWND());
  return scale;
}

TEST(TipsDpi, DebugSettingIsAPercentage) {
  tips_test::UseTipsSkin();
  DebugIni ini("[UI]\r\ndpi=150\r\n");
  ASSERT_EQ(GetUiDpiSetting(), 150);
  EXPECT_EQ(OverlayScale(), 150) << "150 means 150 %, not 150 DPI";
}

TEST(TipsDpi, WithoutSettingTheMonitorDpiDecides) {
  tips_test::UseTipsSkin();
  DebugIni ini("[UI]\r\n");
  ASSERT_EQ(GetUiDpiSetting(), 0);
  const int monitorDpi = DuiLib::CDPI::GetMonitorDPI(POINT{1, 1});
  EXPECT_EQ(OverlayScale(), MulDiv(monitorDpi, 100, 96));
}

TEST(TipsDpi, NegativeSettingCountsAsAbsent) {
  tips_test::UseTipsSkin();
  DebugIni ini("[UI]\r\ndpi=-20\r\n");
  const int monitorDpi = DuiLib::CDPI::GetMonitorDPI(POINT{1, 1});
  EXPECT_EQ(OverlayScale(), MulDiv(monitorDpi, 100, 96));
}

}  // namespace
