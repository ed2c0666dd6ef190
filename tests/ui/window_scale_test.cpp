// The program's windows at 96, 120, 144 and 192 DPI: the main window takes
// its scale when it is built, and every view lays out as at 100 % scaled up
// (inside the window; texts that fit at 100 % still fit); the overlay over
// it is drawn at the same scale with its panel inside; the close
// confirmation is built at the scale too. Each drawing is kept as a PNG in
// "screenshots" beside the test.
// Runs alone in its own folder: the scale is set through "debug.ini" beside
// the executable, which turns on debug mode for every program in that folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cmdline.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIRender.h"
#include "tests/duilib/test_support.h"
#include "tests/ui/main_window_test_support.h"
#include "tools/skin_render/png_writer.h"
#include "ui/close_notify_info_window.h"
#include "ui/display_text.h"
#include "ui/tips_wnd.h"
#include "ui/window_scale.h"

namespace {

using namespace main_window_test;  // the created window and the views

class ScaleSetting {
 public:
  explicit ScaleSetting(int percent) : m_path(uikit_test::TestDir() + L"debug.ini") {
    FILE* file = _wfopen(m_path.c_str(), L"wb");
    if (file) {
      fprintf(file, "[UI]\r\ndpi=%d\r\n", percent);
      fclose(file);
    }
  }
  ~ScaleSetting() { _wremove(m_path.c_str()); }

 private:
  std::wstring m_path;
};

struct Scale {
  int dpi;
  int percent;
};
const Scale kScales[] = {{96, 100}, {120, 125}, {144, 150}, {192, 200}};

const struct {
  const char* name;
  std::function<void(MainWindow&)> show;
} kViews[] = {
    {"folder", FolderView},       {"downloading", DownloadingView},
    {"failed", FailedView},       {"completed", CompletedView},
    {"exit", ExitView},           {"speed_dialog", SpeedDialogView},
    {"overwrite", OverwriteView},
};

bool ShownInTree(DuiLib::CControlUI* control) {
  for (DuiLib::CControlUI* c = control; c; c = c->GetParent()) {
    if (!c->IsVisible()) return false;
  }
  return true;
}

// What one shown control looks like in a laid-out view.
struct Placed {
  RECT pos;
  bool textFits;
  std::string what;  // name and text, for the failure messages
};

// Every shown control with a size, by its place in the tree.
std::vector<Placed> PlaceAll(DuiLib::CPaintManagerUI& pm) {
  std::vector<DuiLib::CControlUI*> tree;
  pm.GetRoot()->AppendTree(tree);
  std::vector<Placed> placed;
  DuiLib::ScopedScreenDC screen;
  for (DuiLib::CControlUI* control : tree) {
    if (!ShownInTree(control)) continue;
    Placed p{control->GetPos(), true, Utf8FromWide(control->GetName() + L" \"" + control->GetText() + L"\"")};
    auto* label = dynamic_cast<DuiLib::CLabelUI*>(control);
    if (label && !label->GetText().empty() && !label->IsMultiLine() && !::IsRectEmpty(&p.pos)) {
      const SIZE text = DuiLib::CRenderEngine::MeasureText(screen.get(), 0, label->GetText(),
                                                           pm.GetFont(label->GetFont()), DT_SINGLELINE);
      p.textFits = text.cx <= control->GetWidth() && text.cy <= control->GetHeight();
    }
    placed.push_back(p);
  }
  return placed;
}

std::string Describe(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

bool SavePng(DuiLib::CPaintManagerUI& pm, const std::wstring& path) {
  const SIZE size = pm.GetInitSize();
  DuiLib::ScopedScreenDC screen;
  DuiLib::ScopedMemoryDC memory(screen.get());
  void* bits = nullptr;
  DuiLib::ScopedBitmap bitmap = DuiLib::CreateDib32(screen.get(), size.cx, size.cy, &bits);
  DuiLib::ScopedSelect select(memory.get(), bitmap.get());
  pm.RenderTo(memory.get(), RECT{0, 0, size.cx, size.cy});
  ::GdiFlush();
  std::wstring error;
  return skin_render::WritePng(path, size.cx, size.cy, bits, &error);
}

class WindowScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindow::ResetMaskOverlayCountForTest();
    main_window_test::UseProgramSkin();
    ASSERT_TRUE(main_window_test::LoadLanguage(L"en_US"));
    ::CreateDirectoryW((uikit_test::TestDir() + L"screenshots").c_str(), nullptr);
  }
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

TEST_F(WindowScaleTest, TheWindowIsBuiltAtTheScaleAndEveryViewScalesWithIt) {
  std::map<std::string, std::vector<Placed>> atFull;
  for (const Scale& scale : kScales) {
    SCOPED_TRACE(scale.dpi);
    ScaleSetting setting(scale.percent);
    for (const auto& view : kViews) {
      SCOPED_TRACE(view.name);
      MainWindow::ResetMaskOverlayCountForTest();
      CreatedWindow w;
      ASSERT_EQ(scale.percent, w.pm().GetDPIObj()->GetScale());
      RECT client = {};
      ::GetClientRect(w.window().GetHWND(), &client);
      ASSERT_EQ(::MulDiv(462, scale.percent, 100), client.right);
      ASSERT_EQ(::MulDiv(652, scale.percent, 100), client.bottom);

      // Without a controller the window hides the agreement tick; show the
      // row as a configured run would.
      w.Find(L"CheckReadTx")->SetVisible(true);
      view.show(w.window());
      w.pm().UpdateLayout();
      const std::vector<Placed> placed = PlaceAll(w.pm());
      EXPECT_TRUE(SavePng(w.pm(), uikit_test::TestDir() + L"screenshots\\scale_" +
                                      std::to_wstring(scale.dpi) + L"_" +
                                      std::wstring(view.name, view.name + strlen(view.name)) + L".png"));

      for (size_t i = 0; i < placed.size(); ++i) {
        RECT inside = {};
        const RECT& pos = placed[i].pos;
        if (::IsRectEmpty(&pos)) continue;
        EXPECT_TRUE(::IntersectRect(&inside, &pos, &client) && ::EqualRect(&inside, &pos))
            << "control " << i << " (" << placed[i].what << ") at " << Describe(pos) << " leaves the window";
      }
      if (scale.percent == 100) {
        atFull[view.name] = placed;
        continue;
      }
      // The same controls, where 100 % puts them scaled up (a pixel of
      // rounding per edge and per level of the tree), and no text cut
      // that 100 % shows whole.
      const std::vector<Placed>& full = atFull[view.name];
      ASSERT_EQ(full.size(), placed.size());
      for (size_t i = 0; i < placed.size(); ++i) {
        const RECT want = w.pm().GetDPIObj()->Scale(full[i].pos);
        const RECT& got = placed[i].pos;
        const int slack = 4;
        EXPECT_TRUE(std::abs(got.left - want.left) <= slack && std::abs(got.top - want.top) <= slack &&
                    std::abs(got.right - want.right) <= slack && std::abs(got.bottom - want.bottom) <= slack)
            << "control " << i << " (" << placed[i].what << ") at " << Describe(got)
            << ", scaled 100 % puts it at " << Describe(want);
        if (full[i].textFits) {
          EXPECT_TRUE(placed[i].textFits) << "control " << i << " (" << placed[i].what << ") cuts its text";
        }
      }
    }
  }
}

TEST_F(WindowScaleTest, TheOverlayTakesItsParentsScaleAndItsPanelFitsInside) {
  ScaleSetting setting(150);
  CreatedWindow w;
  ASSERT_EQ(150, w.pm().GetDPIObj()->GetScale());
  auto tips = std::make_shared<CTipsWnd>(nullptr);
  ASSERT_TRUE(tips->AttachToParent(w.window().GetHWND()));
  tips->ShowTips(R"({"title":"Title","content":"Content","cancel_param":"{\"visible\":1}",)"
                 R"("confirm_param":"{\"visible\":1}"})");
  uikit_test::PumpMessages();
  DuiLib::CPaintManagerUI& pm = *tips->GetPaintManager();
  EXPECT_EQ(150, pm.GetDPIObj()->GetScale());

  RECT parent = {}, overlay = {}, client = {};
  ::GetWindowRect(w.window().GetHWND(), &parent);
  ::GetWindowRect(tips->GetHWND(), &overlay);
  ::GetClientRect(tips->GetHWND(), &client);
  EXPECT_TRUE(::EqualRect(&parent, &overlay)) << Describe(overlay) << " over " << Describe(parent);
  pm.UpdateLayout();
  for (const wchar_t* name : {L"WarningTipsCtn", L"TMCClose", L"WTCOK", L"WTCCancel"}) {
    DuiLib::CControlUI* control = pm.FindControl(name);
    ASSERT_NE(nullptr, control);
    EXPECT_TRUE(ShownInTree(control));
    const RECT pos = control->GetPos();
    RECT inside = {};
    EXPECT_TRUE(::IntersectRect(&inside, &pos, &client) && ::EqualRect(&inside, &pos))
        << Describe(pos) << " outside " << Describe(client);
  }
  const RECT panel = pm.FindControl(L"WarningTipsCtn")->GetPos();
  for (const wchar_t* name : {L"WTCOK", L"WTCCancel"}) {
    const RECT pos = pm.FindControl(name)->GetPos();
    RECT inside = {};
    EXPECT_TRUE(::IntersectRect(&inside, &pos, &panel) && ::EqualRect(&inside, &pos))
        << Describe(pos) << " outside the panel " << Describe(panel);
  }
  EXPECT_TRUE(SavePng(pm, uikit_test::TestDir() + L"screenshots\\scale_144_overlay.png"));
  ::DestroyWindow(tips->GetHWND());
}

TEST_F(WindowScaleTest, TheCloseConfirmationIsBuiltAtTheScale) {
  ScaleSetting setting(200);
  CloseNotifyInfoWindow window(static_cast<CloseNotifyOwner*>(nullptr));
  ASSERT_NE(nullptr, window.Create(nullptr, L"close notify", WS_POPUP, 0, 0, 0, 100, 100));
  DuiLib::CPaintManagerUI& pm = window.GetPaintManager();
  EXPECT_EQ(200, pm.GetDPIObj()->GetScale());
  RECT client = {};
  ::GetClientRect(window.GetHWND(), &client);
  EXPECT_EQ(800, client.right);
  EXPECT_EQ(600, client.bottom);
  pm.UpdateLayout();
  for (const Placed& p : PlaceAll(pm)) {
    RECT inside = {};
    if (::IsRectEmpty(&p.pos)) continue;
    EXPECT_TRUE(::IntersectRect(&inside, &p.pos, &client) && ::EqualRect(&inside, &p.pos)) << Describe(p.pos);
  }
  ::DestroyWindow(window.GetHWND());
}

TEST(WindowScale, WithoutSettingTheMonitorDecides) {
  ASSERT_EQ(0, GetUiDpiSetting());
  const int dpi = DuiLib::CDPI::GetMonitorDPI(POINT{1, 1});
  EXPECT_EQ(::MulDiv(dpi, 100, 96), WindowScalePercent(nullptr));
}

}  // namespace
