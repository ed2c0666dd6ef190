// The close-confirmation window on a real window built from the program's
// skin: its choices (exit, go on with a speed limit, autorun) and the way
// back to the main window, all by clicks and typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/posted_input.h"
#include "tests/duilib/test_support.h"
#include "ui/close_notify_info_window.h"

namespace {

// Turns each owner callback into a string in call order, so a test checks the whole sequence at
// once; SetAutoRun(true) is recorded as removing the value.
class RecordingOwner : public CloseNotifyOwner {
 public:
  void OnUserExit() override { calls.push_back("exit"); }
  void SetDownloadSpeedLimit(int32_t limit) override { calls.push_back("limit " + std::to_string(limit)); }
  void SetAutoRun(bool remove) override { calls.push_back(remove ? "autorun remove" : "autorun write"); }
  void ShowAndActivateMainWindow() override { calls.push_back("main activate"); }
  void ShowMainWindow() override { calls.push_back("main show"); }
  std::vector<std::string> calls;
};

class CloseNotifyTest : public ::testing::Test {
 protected:
  using Calls = std::vector<std::string>;

  // The skin folder must be chosen before Create, because the window builds its controls from the
  // skin.
  void SetUp() override {
    uikit_test::UseSkinFolder();
    Open(window);
  }

  // The 100 by 100 size is not what the window keeps, since a test expects a client area 400 wide.
  // Showing without activation leaves the focus where it was, and the pump handles creation
  // messages before any click is posted.
  static void Open(CloseNotifyInfoWindow& target) {
    ASSERT_NE(nullptr, target.Create(nullptr, L"close notify", WS_POPUP, 0, 0, 0, 100, 100));
    ui_test::PlaceTopRight(target.GetHWND());
    ::ShowWindow(target.GetHWND(), SW_SHOWNOACTIVATE);
    uikit_test::PumpMessages();
  }

  DuiLib::CControlUI* Control(const wchar_t* name) { return window.GetPaintManager().FindControl(name); }
  // Assumes the named control is an option control.
  DuiLib::COptionUI* Option(const wchar_t* name) { return static_cast<DuiLib::COptionUI*>(Control(name)); }
  void ClickOn(CloseNotifyInfoWindow& target, const wchar_t* name) {
    DuiLib::CPaintManagerUI& manager = target.GetPaintManager();
    // The click is posted at the control's centre through the window's own input, so it takes the
    // same path a user's click does.
    ui_test::PostClickOn(target.GetHWND(), manager, manager.FindControl(name));
  }
  void ClickOn(const wchar_t* name) { ClickOn(window, name); }
  void Type(const std::wstring& text) {
    // Clicking the edit first gives it the focus the WM_CHAR messages need; pumping lets them land
    // before the test reads the text.
    ClickOn(L"EditUISpeed");
    for (wchar_t c : text) ::PostMessageW(window.GetHWND(), WM_CHAR, c, 0);
    uikit_test::PumpMessages();
  }
  bool Shown() const { return ::IsWindowVisible(window.GetHWND()) != FALSE; }

  RecordingOwner owner;
  CloseNotifyInfoWindow window{&owner};
};

TEST_F(CloseNotifyTest, IsAToolWindowBuiltFromItsSkin) {
  wchar_t className[64] = {};
  ::GetClassNameW(window.GetHWND(), className, 64);
  EXPECT_STREQ(L"CloseNotifyInfoWindow", className);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(window.GetHWND(), GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  for (const wchar_t* name : {L"ButtonUISure", L"ButtonUICancel", L"EditUISpeed", L"OptionUISpeed",
                              L"OptionUI1", L"OptionUIOnLaunch", L"ButtonClose", L"ButtonMin"}) {
    EXPECT_NE(nullptr, Control(name)) << name;
  }
  RECT rc;
  ::GetClientRect(window.GetHWND(), &rc);
  EXPECT_EQ(400, rc.right);
}

TEST_F(CloseNotifyTest, TheCaptionDragsExceptOverItsButtons) {
  // Layout runs first so the hit test knows where the buttons are.
  window.GetPaintManager().UpdateLayout();
  auto hitAt = [&](int x, int y) {
    POINT pt = {x, y};
    ::ClientToScreen(window.GetHWND(), &pt);
    return window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  EXPECT_EQ(HTCAPTION, hitAt(200, 2));  // the title bar around its controls
  EXPECT_EQ(HTCLIENT, hitAt(378, 20));  // the close button
  EXPECT_EQ(HTCLIENT, hitAt(200, 100));
  // With wParam 0 (inactive caption) the answer is TRUE; with 1 it is FALSE.
  EXPECT_EQ(TRUE, window.SendMessage(WM_NCACTIVATE, 0, 0));
  EXPECT_EQ(FALSE, window.SendMessage(WM_NCACTIVATE, 1, 0));
}

// As the program has it: without the download options Sure always writes
// the autorun value and exits, whatever the user picked.
TEST_F(CloseNotifyTest, SureWithoutTheDownloadOptionsWritesAutoRunAndExits) {
  ClickOn(L"OptionUISpeed");
  ClickOn(L"OptionUIOnLaunch");
  Type(L"300");
  // With the download options off, typed digits never reach the speed text, which stays empty.
  EXPECT_EQ(L"", window.GetSpeedLimitText());
  ClickOn(L"ButtonUISure");
  EXPECT_EQ((Calls{"autorun write", "exit"}), owner.calls);
  EXPECT_FALSE(Shown());
}

TEST_F(CloseNotifyTest, StayingOnSetsTheTypedLimit) {
  window.SetDownloadOptionsEnabled(true);
  ClickOn(L"OptionUISpeed");
  // Picking the speed option unselects the exit option.
  EXPECT_FALSE(Option(L"OptionUI1")->IsSelected());
  // Cleared first so the text holds only what is typed.
  Control(L"EditUISpeed")->SetText(L"");
  Type(L"300");
  EXPECT_EQ(L"300", window.GetSpeedLimitText());
  ClickOn(L"ButtonUISure");
  // Order matters: autorun first, then the limit, then the main window comes back.
  EXPECT_EQ((Calls{"autorun write", "limit 300", "main show"}), owner.calls);
  EXPECT_FALSE(Shown());
}

// A window hidden and shown again hides slowly under Wine: each case gets a
// window of its own.
TEST_F(CloseNotifyTest, StayingOnWithoutAUsableNumberSetsTen) {
  const struct {
    const wchar_t* text;
    const char* limit;
  } cases[] = {{L"abc", "limit 10"},
               {L"", "limit 10"},
               {L"0", "limit 10"},
               {L"25kb", "limit 25"},
               {L"-5", "limit 10"}};
  // Text without a leading positive number falls back to 10, while "25kb" keeps its leading 25.
  for (const auto& c : cases) {
    RecordingOwner caseOwner;
    CloseNotifyInfoWindow caseWindow(&caseOwner);
    Open(caseWindow);
    caseWindow.SetDownloadOptionsEnabled(true);
    ClickOn(caseWindow, L"OptionUISpeed");
    // The text is set directly rather than typed, so it reaches the window exactly as written.
    caseWindow.GetPaintManager().FindControl(L"EditUISpeed")->SetText(c.text);
    ClickOn(caseWindow, L"ButtonUISure");
    EXPECT_EQ((Calls{"autorun write", c.limit, "main show"}), caseOwner.calls) << c.limit;
    EXPECT_FALSE(::IsWindowVisible(caseWindow.GetHWND()));
  }
}

// Selecting the launch option turns the autorun call into a removal.
TEST_F(CloseNotifyTest, TheLaunchOptionRemovesTheAutoRunValue) {
  window.SetDownloadOptionsEnabled(true);
  ClickOn(L"OptionUIOnLaunch");
  ClickOn(L"ButtonUISure");  // the exit option is selected by the skin
  EXPECT_EQ((Calls{"autorun remove", "exit"}), owner.calls);
}

TEST_F(CloseNotifyTest, AHiddenExitOptionMeansExit) {
  window.SetDownloadOptionsEnabled(true);
  ClickOn(L"OptionUISpeed");
  Type(L"50");
  // Hiding the exit option after picking the speed limit still ends in exit, not in a limit.
  Control(L"OptionUI1")->SetVisible(false);
  ClickOn(L"ButtonUISure");
  EXPECT_EQ((Calls{"autorun write", "exit"}), owner.calls);
}

TEST_F(CloseNotifyTest, CloseAndCancelBothGoBackToTheMainWindow) {
  // Close and Cancel both ask for the main window shown and activated; Cancel gets a second window
  // because the first is already hidden.
  ClickOn(L"ButtonClose");
  EXPECT_EQ(Calls{"main activate"}, owner.calls);
  EXPECT_FALSE(Shown());

  RecordingOwner otherOwner;
  CloseNotifyInfoWindow other(&otherOwner);
  Open(other);
  ClickOn(other, L"ButtonUICancel");
  EXPECT_EQ(Calls{"main activate"}, otherOwner.calls);
  EXPECT_FALSE(::IsWindowVisible(other.GetHWND()));
}

TEST_F(CloseNotifyTest, MinimiseMinimisesOnlyThisWindow) {
  ClickOn(L"ButtonMin");
  EXPECT_TRUE(::IsIconic(window.GetHWND()));
  EXPECT_TRUE(owner.calls.empty());
}

TEST_F(CloseNotifyTest, WithoutAnOwnerSureDoesNothingAndCancelOnlyHides) {
  CloseNotifyInfoWindow lonely(static_cast<CloseNotifyOwner*>(nullptr));
  Open(lonely);
  ClickOn(lonely, L"ButtonUISure");
  // With no owner, Sure leaves the window shown; Cancel still hides it.
  EXPECT_TRUE(::IsWindowVisible(lonely.GetHWND()));
  ClickOn(lonely, L"ButtonUICancel");
  EXPECT_FALSE(::IsWindowVisible(lonely.GetHWND()));
}

TEST(SpeedLimitTextTest, TheLeadingNumberOrTen) {
  const struct {
    const wchar_t* text;
    int32_t limit;
  } cases[] = {
      {L"", 10},     {L"0", 10},  {L"7", 7},
      {L"  42", 10}, {L"+8", 10}, {L"12abc", 12},
      {L"abc", 10},  {L"-3", 10}, {L"99999999999", 2147483647},
      {L"1 000", 1},
  };
  // A leading blank or sign gives 10, digits stop at the first non-digit so "1 000" is 1, and too
  // many digits saturate at 2147483647.
  for (const auto& c : cases) EXPECT_EQ(c.limit, SpeedLimitOfText(c.text)) << c.text;
}

}  // namespace
