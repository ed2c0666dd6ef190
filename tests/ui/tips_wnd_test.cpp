// The tips overlay on a real parent window: attach, cover, drag, close and
// the panel registry.
#include "ui/tips_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/tips_test_support.h"
#include "tests/duilib/test_support.h"

namespace {

using tips_test::IsShown;
using tips_test::ParentWindow;
using tips_test::WindowRect;

// Stands in for the warning panel under id 1 and records what it is told.
class FakePanel : public ISubTipsWnd {
 public:
  // Keeps the overlay handed in, so a test can check that the panel was given the same object it
  // belongs to.
  void Init(std::shared_ptr<ITipsWnd> tips) override { initTips = tips; }
  void Show(bool show, const std::string& json) override {
    shows.push_back(std::string(show ? "show:" : "hide:") + json);
  }
  void Notify(DuiLib::TNotifyUI& msg) override {
    // Each note is the notification type, a colon and the sender's name or nothing, giving for
    // example "click:TMCClose".
    notes.push_back(msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L""));
  }
  void OnClose() override { ++closes; }

  std::shared_ptr<ITipsWnd> initTips;
  std::vector<std::string> shows;
  std::vector<std::wstring> notes;
  int closes = 0;
};

// SetUp swaps the warning panel's factory for one that builds a FakePanel; TearDown destroys the
// overlay window, removes that entry and calls RegisterKnownSubTips so that later tests get the
// real panels back.
class TipsWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tips_test::UseTipsSkin();
    auto& registry = GetSubTipsRegistry();
    // Captures the fixture, so panel stays null until the overlay builds its panels, which lets a
    // test see whether building happened at all.
    registry[kWarningTipsId] = [this] {
      panel = std::make_shared<FakePanel>();
      return panel;
    };
  }
  void TearDown() override {
    // The window is destroyed while the overlay object still exists, before the last shared owner
    // is dropped.
    if (tips && tips->GetHWND()) ::DestroyWindow(tips->GetHWND());
    tips.reset();
    GetSubTipsRegistry().erase(kWarningTipsId);
    RegisterKnownSubTips();
  }

  // Created with make_shared because, as the ownership test below shows, an overlay without a
  // shared owner builds no panels.
  std::shared_ptr<CTipsWnd> tips = std::make_shared<CTipsWnd>(nullptr);
  std::shared_ptr<FakePanel> panel;
};

TEST_F(TipsWndTest, NullParentIsRefusedAndShowBeforeAttachDoesNothing) {
  EXPECT_FALSE(tips->AttachToParent(nullptr));
  // Before any attach, showing neither creates a window nor builds a panel.
  tips->ShowTips("{}");
  EXPECT_EQ(tips->GetHWND(), nullptr);
  EXPECT_EQ(panel, nullptr);
}

TEST_F(TipsWndTest, AttachCreatesHiddenOwnedWindowWithItsPanelsOnce) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  const HWND overlay = tips->GetHWND();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(IsShown(overlay));
  EXPECT_EQ(::GetWindow(overlay, GW_OWNER), parent.hwnd());
  wchar_t className[32] = {};
  ::GetClassNameW(overlay, className, 32);
  EXPECT_STREQ(className, L"CTipsWnd");
  ASSERT_NE(panel, nullptr);
  // The panel's Init received this very overlay.
  EXPECT_EQ(panel->initTips.get(), static_cast<ITipsWnd*>(tips.get()));
  EXPECT_EQ(tips->GetSubTips(kWarningTipsId), panel);

  tips->ShowTips("{}");
  const std::shared_ptr<FakePanel> first = panel;
  // Attaching a second time reuses the window and panels and hides an overlay that was showing.
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  EXPECT_EQ(tips->GetHWND(), overlay);
  EXPECT_EQ(panel, first) << "no second panel";
  EXPECT_FALSE(IsShown(overlay)) << "attaching again hides the overlay";
}

TEST_F(TipsWndTest, ShowTipsCoversTheParentAndTakesItsMinimiseBox) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  const std::string json = R"({"content":"x"})";
  tips->ShowTips(json);
  uikit_test::PumpMessages();

  const RECT rc = WindowRect(tips->GetHWND());
  // The overlay takes exactly the parent's rectangle: corner at 100,100 and size 462 by 652.
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 100);
  EXPECT_EQ(rc.right - rc.left, 462);
  EXPECT_EQ(rc.bottom - rc.top, 652);
  EXPECT_TRUE(IsShown(tips->GetHWND()));
  EXPECT_EQ(tips->GetCurrentId(), kWarningTipsId);
  ASSERT_FALSE(panel->shows.empty());
  EXPECT_EQ(panel->shows.back(), "show:" + json) << "the text reaches the panel unchanged";

  const LONG style = ::GetWindowLongW(parent.hwnd(), GWL_STYLE);
  // The parent keeps showing beneath the overlay but loses its minimise box.
  EXPECT_EQ(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_VISIBLE, 0);
  tips->Close();
  EXPECT_FALSE(IsShown(tips->GetHWND()));
  EXPECT_EQ(::GetWindowLongW(parent.hwnd(), GWL_STYLE) & WS_MINIMIZEBOX, 0) << "the box does not come back";
}

TEST_F(TipsWndTest, MovingTheOverlayTakesTheParentToItsNewCorner) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  tips->ShowTips("{}");
  uikit_test::PumpMessages();

  ::SetWindowPos(tips->GetHWND(), nullptr, 160, 130, 462, 652, SWP_NOZORDER | SWP_NOACTIVATE);
  uikit_test::PumpMessages();
  RECT rc = parent.Rect();
  EXPECT_EQ(rc.left, 160) << "the parent stands at the overlay's new corner, not its old one";
  EXPECT_EQ(rc.top, 130);
  EXPECT_EQ(rc.right - rc.left, 462);
  EXPECT_EQ(rc.bottom - rc.top, 652);

  ::SetWindowPos(tips->GetHWND(), nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  uikit_test::PumpMessages();
  rc = parent.Rect();
  EXPECT_EQ(rc.left, 40);
  EXPECT_EQ(rc.top, 50);
  EXPECT_EQ(rc.right - rc.left, 462) << "the parent keeps its size";
}

TEST_F(TipsWndTest, OverlayShownAgainAfterTheParentMovedCoversItsNewPlace) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  tips->ShowTips("{}");
  tips->Close();
  ::SetWindowPos(parent.hwnd(), nullptr, 220, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  tips->ShowTips("{}");
  uikit_test::PumpMessages();
  const RECT rc = WindowRect(tips->GetHWND());
  EXPECT_EQ(rc.left, 220);
  EXPECT_EQ(rc.top, 80);
  EXPECT_EQ(parent.Rect().left, 220) << "covering does not move the parent";
}

TEST_F(TipsWndTest, HiddenOverlayMovedDoesNotDragTheParent) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  ::SetWindowPos(tips->GetHWND(), nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  uikit_test::PumpMessages();
  EXPECT_EQ(parent.Rect().left, 100);
}

TEST_F(TipsWndTest, CloseButtonHidesTheOverlayAndTellsEveryPanel) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  tips->ShowTips("{}");
  uikit_test::PumpMessages();
  // Clearing first leaves only the notes caused by the close click.
  panel->notes.clear();

  tips_test::ClickControl(*tips, L"TMCClose");
  EXPECT_FALSE(IsShown(tips->GetHWND()));
  EXPECT_EQ(panel->closes, 1);
  EXPECT_NE(std::find(panel->notes.begin(), panel->notes.end(), L"click:TMCClose"), panel->notes.end())
      << "the close click also reaches the panel";
}

TEST_F(TipsWndTest, SkinRoundCornersGiveTheWindowARegion) {
  ParentWindow parent(100, 100, 462, 652);
  ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
  tips->ShowTips("{}");
  uikit_test::PumpMessages();
  // An empty region is created only as the target into which GetWindowRgn copies the window's
  // region; GetWindowRgn returns ERROR when the window has none.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  const int kind = ::GetWindowRgn(tips->GetHWND(), region);
  RECT box = {};
  ::GetRgnBox(region, &box);
  ::DeleteObject(region);
  EXPECT_NE(kind, ERROR);
  // The region is made one pixel larger than the window, so that its last
  // column and row are inside.
  EXPECT_GE(box.right, 462);
  EXPECT_GE(box.bottom, 652);
}

TEST(TipsWndOwnership, OverlayWithoutSharedOwnerMakesNoPanelsAndSurvives) {
  tips_test::UseTipsSkin();
  ParentWindow parent(100, 100, 462, 652);
  // Built on the stack with no shared owner: attaching still creates the window, but no panel is
  // built and showing must not fail.
  CTipsWnd tips(nullptr);
  ASSERT_TRUE(tips.AttachToParent(parent.hwnd()));
  EXPECT_NE(tips.GetHWND(), nullptr);
  EXPECT_EQ(tips.GetSubTips(kWarningTipsId), nullptr);
  tips.ShowTips("{}");
  uikit_test::PumpMessages();
  ::DestroyWindow(tips.GetHWND());
}

}  // namespace
