// Repaint spacing and partial repaints: a change right after a paint waits
// for the pacer's timer, a change after a quiet spell is handed over at
// once, and only the changed control's area becomes invalid (a control
// moved by its padding: its parent's); a change that leaves a control as it
// is invalidates nothing, and a hidden window collects nothing.
#include <gtest/gtest.h>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;
using uikit_test::TestWindow;

namespace {

class RepaintPacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(window.Open());
    hwnd = window.GetHWND();
    pacer().SetClockForTest([this] { return now; });
    // Whatever opening the window left waiting is handed over and dropped.
    FireTimer();
    ::ValidateRect(hwnd, nullptr);
    pacer().OnPainted();
  }
  CRepaintPacer& pacer() { return window.pm.GetRepaintPacer(); }
  // The invalid area of the window; empty when nothing waits to be painted.
  RECT Invalid() {
    RECT rc = {0, 0, 0, 0};
    if (!::GetUpdateRect(hwnd, &rc, FALSE)) return RECT{0, 0, 0, 0};
    return rc;
  }
  bool NothingInvalid() {
    const RECT rc = Invalid();
    return ::IsRectEmpty(&rc) != FALSE;
  }
  void FireTimer() {
    LRESULT result = 0;
    ASSERT_TRUE(window.pm.MessageHandler(WM_TIMER, CRepaintPacer::kTimerId, 0, result));
  }
  static ::testing::AssertionResult Same(const RECT& a, const RECT& b) {
    if (::EqualRect(&a, &b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "{" << a.left << "," << a.top << "," << a.right << "," << a.bottom << "} is not {" << b.left
           << "," << b.top << "," << b.right << "," << b.bottom << "}";
  }

  TestWindow window{L"test_window.xml"};
  HWND hwnd = nullptr;
  DWORD now = 100000;
};

TEST_F(RepaintPacerTest, ChangesRightAfterAPaintWaitForTheTimerAndInvalidateOnlyTheirControls) {
  CControlUI* title = window.Find<CControlUI>(L"title");
  CProgressUI* progress = window.Find<CProgressUI>(L"progress");
  ASSERT_TRUE(title && progress);
  now += 10;
  title->SetText(L"12 %");
  progress->SetValue(12);
  // The figures are taken at once; the paint waits.
  EXPECT_EQ(L"12 %", title->GetText());
  EXPECT_EQ(12, progress->GetValue());
  EXPECT_TRUE(NothingInvalid());

  FireTimer();
  RECT both;
  const RECT titleRect = title->GetPos();
  const RECT progressRect = progress->GetPos();
  ::UnionRect(&both, &titleRect, &progressRect);
  EXPECT_TRUE(Same(both, Invalid()));

  // A timer message of someone else is not the pacer's.
  LRESULT result = 0;
  EXPECT_FALSE(window.pm.MessageHandler(WM_TIMER, CRepaintPacer::kTimerId + 1, 0, result));
}

TEST_F(RepaintPacerTest, AChangeAfterAQuietSpellIsHandedOverAtOnce) {
  CControlUI* title = window.Find<CControlUI>(L"title");
  ASSERT_TRUE(title);
  now += CRepaintPacer::kMinRepaintMs;
  title->SetText(L"34 %");
  EXPECT_TRUE(Same(title->GetPos(), Invalid()));
}

TEST_F(RepaintPacerTest, AFigureShownAsItIsCostsNoPaint) {
  now += CRepaintPacer::kMinRepaintMs;
  CControlUI* title = window.Find<CControlUI>(L"title");
  CProgressUI* progress = window.Find<CProgressUI>(L"progress");
  ASSERT_TRUE(title && progress);
  title->SetText(title->GetText());
  progress->SetValue(progress->GetValue());
  title->SetPadding(title->GetPadding());
  EXPECT_TRUE(NothingInvalid());
  // Nothing was collected either: the timer, if it came, would paint nothing.
  FireTimer();
  EXPECT_TRUE(NothingInvalid());
}

TEST_F(RepaintPacerTest, ALayoutChangeRepaintsTheWholeWindowOnceItsTimeComes) {
  CControlUI* title = window.Find<CControlUI>(L"title");
  ASSERT_TRUE(title);
  now += 10;
  title->SetFixedWidth(title->GetFixedWidth() + 4);
  title->SetText(L"moved");
  EXPECT_TRUE(NothingInvalid());
  FireTimer();
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_TRUE(Same(client, Invalid()));
}

TEST_F(RepaintPacerTest, AControlMovedByItsPaddingRepaintsItsParentNotTheWholeWindow) {
  window.pm.UpdateLayout();
  CControlUI* title = window.Find<CControlUI>(L"title");
  CControlUI* caption = window.Find<CControlUI>(L"caption");
  CControlUI* gap = window.Find<CControlUI>(L"caption_gap");
  ASSERT_TRUE(title && caption && gap);
  const RECT titleBefore = title->GetPos();
  const RECT gapBefore = gap->GetPos();
  now += 10;
  RECT padding = title->GetPadding();
  padding.left += 4;
  title->SetPadding(padding);
  // Laid out at once, the sibling after it moved along; the paint waits.
  EXPECT_EQ(titleBefore.left + 4, title->GetPos().left);
  EXPECT_EQ(gapBefore.left + 4, gap->GetPos().left);
  EXPECT_TRUE(NothingInvalid());
  FireTimer();
  EXPECT_TRUE(Same(caption->GetPos(), Invalid()));
}

TEST_F(RepaintPacerTest, AHiddenWindowCollectsNothingAndIsPaintedWholeWhenShown) {
  CControlUI* title = window.Find<CControlUI>(L"title");
  ASSERT_TRUE(title);
  ::ShowWindow(hwnd, SW_HIDE);
  ::ValidateRect(hwnd, nullptr);
  now += CRepaintPacer::kMinRepaintMs;
  title->SetText(L"56 %");
  EXPECT_EQ(L"56 %", title->GetText());
  EXPECT_TRUE(NothingInvalid());
  FireTimer();
  EXPECT_TRUE(NothingInvalid());
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  RECT client;
  ::GetClientRect(hwnd, &client);
  EXPECT_TRUE(Same(client, Invalid()));
}

TEST_F(RepaintPacerTest, AWholeWindowWaitingForItsPaintTakesNoFurtherInvalidations) {
  CControlUI* title = window.Find<CControlUI>(L"title");
  ASSERT_TRUE(title);
  now += CRepaintPacer::kMinRepaintMs;
  pacer().Invalidate(nullptr);
  RECT client;
  ::GetClientRect(hwnd, &client);
  ASSERT_TRUE(Same(client, Invalid()));
  // Validated behind the pacer's back: had it asked again, parts would show.
  ::ValidateRect(hwnd, nullptr);
  title->SetText(L"waits");
  pacer().Invalidate(nullptr);
  EXPECT_TRUE(NothingInvalid());

  // Once a paint message came, a change is handed over again.
  LRESULT result = 0;
  window.pm.MessageHandler(WM_PAINT, 0, 0, result);
  ::ValidateRect(hwnd, nullptr);
  now += CRepaintPacer::kMinRepaintMs;
  title->SetText(L"painted");
  EXPECT_TRUE(Same(title->GetPos(), Invalid()));
}

}  // namespace
