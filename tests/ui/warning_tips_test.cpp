// The warning panel inside a real overlay: the tips JSON table, the button
// actions broadcast by posted clicks, and hiding.
#include "ui/warning_tips.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/control_base.h"
#include "bus/tips_messages.h"
#include "tests/ui/tips_test_support.h"
#include "tests/duilib/test_support.h"
#include "ui/tips_wnd.h"

namespace {

using tips_test::IsShown;
using tips_test::ParentWindow;

// The texts a tip with no title or content, or empty ones, or no JSON at all, is shown with.
const std::wstring kTitle = CWarningTips::kDefaultTitle;
const std::wstring kContent = CWarningTips::kDefaultContent;

// Catches the broadcasts of pressed buttons.
class ActionListener : public control_base {
 public:
  // Subscribes on construction, so only broadcasts sent after the listener exists are recorded;
  // each entry is the pressed button's parameter text.
  ActionListener() {
    subscribe_message_broadcast<i_broadcast_tips_wnd_msg>(
        [this](const std::shared_ptr<i_broadcast_tips_wnd_msg>& m) { actions.push_back(m->msg); });
  }
  std::vector<std::string> actions;
};

class WarningTipsTest : public ::testing::Test {
 protected:
  // The sub-tips are registered before the overlay is attached, so that the warning panel can be
  // looked up by its id; the cast fails if that id holds another kind of panel.
  void SetUp() override {
    tips_test::UseTipsSkin();
    RegisterKnownSubTips();
    ASSERT_TRUE(tips->AttachToParent(parent.hwnd()));
    panel = std::dynamic_pointer_cast<CWarningTips>(tips->GetSubTips(kWarningTipsId));
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override {
    // The overlay window is destroyed only if one was made.
    if (tips->GetHWND()) ::DestroyWindow(tips->GetHWND());
  }

  // Looks the name up in the overlay's paint manager; the result is null if the skin has no such
  // control.
  DuiLib::CControlUI* Control(const wchar_t* name) { return tips->GetPaintManager()->FindControl(name); }
  // Messages posted while the tip is shown are pumped before the controls are read.
  void Show(const std::string& json) {
    tips->ShowTips(json);
    uikit_test::PumpMessages();
  }

  ParentWindow parent{100, 100, 462, 652};
  std::shared_ptr<CTipsWnd> tips = std::make_shared<CTipsWnd>(nullptr);
  std::shared_ptr<CWarningTips> panel;
  ActionListener listener;
};

// The state a tip should leave; an empty action means the button has none.
struct TipsCase {
  const char* json;
  std::wstring title;
  std::wstring content;
  bool cancelVisible;
  bool okVisible;
  const char* cancelAction;
  const char* okAction;
  bool okCloses;
};

TEST_F(WarningTipsTest, TipsJsonTable) {
  const TipsCase cases[] = {
      // Only a text: the default title, no buttons.
      {R"({"content":"\u6B63\u6587"})", kTitle, L"\u6B63\u6587", false, false, "", "", true},
      // The controller's not-logged-in tip.
      {R"({"title":"T","content":"C","confirm_param":"{\"close_wnd\":1,\"visible\":1}"})", L"T", L"C", false,
       true, "", R"({"close_wnd":1,"visible":1})", true},
      // "visible" as a string is no integer: the button stays hidden.
      {R"({"confirm_param":"{\"visible\":\"1\"}"})", kTitle, kContent, false, false, "", R"({"visible":"1"})",
       true},
      // A real number is no integer either.
      {R"({"confirm_param":"{\"visible\":2.5}"})", kTitle, kContent, false, false, "", R"({"visible":2.5})",
       true},
      {R"({"confirm_param":"{\"visible\":1,\"close_wnd\":0}"})", kTitle, kContent, false, true, "",
       R"({"visible":1,"close_wnd":0})", false},
      {R"({"cancel_param":"{\"visible\":1}","confirm_param":"{\"visible\":0}"})", kTitle, kContent, true,
       false, R"({"visible":1})", R"({"visible":0})", true},
      // A parameter that is no JSON keeps the button's defaults and no action.
      {R"({"cancel_param":"not json","confirm_param":"{"})", kTitle, kContent, false, false, "", "", true},
      // JSON that is no object: an action without settings.
      {R"({"confirm_param":"[1]"})", kTitle, kContent, false, false, "", "[1]", true},
      // Empty texts and a tip that is no JSON at all.
      {R"({"title":"","content":""})", kTitle, kContent, false, false, "", "", true},
      {"garbage", kTitle, kContent, false, false, "", "", true},
      {"", kTitle, kContent, false, false, "", "", true},
      // Numbers are read as their text.
      {R"({"title":5})", L"5", kContent, false, false, "", "", true},
  };
  // Traced: "visible" given as a string keeps the parameter as the action but hides the button.
  // Only close_wnd 0 makes OK leave the overlay open.
  for (const TipsCase& c : cases) {
    SCOPED_TRACE(c.json);
    // An earlier tip with everything set must leave nothing behind.
    Show(R"({"title":"old","content":"old","cancel_param":"{\"visible\":1,\"close_wnd\":0}"})");
    Show(c.json);
    // The panel's own state and the skin's controls are both checked, so the two must agree.
    EXPECT_EQ(panel->GetTitle(), c.title);
    EXPECT_EQ(panel->GetContent(), c.content);
    EXPECT_EQ(panel->IsCancelVisible(), c.cancelVisible);
    EXPECT_EQ(panel->IsOkVisible(), c.okVisible);
    EXPECT_EQ(panel->GetCancelAction(), c.cancelAction);
    EXPECT_EQ(panel->GetOkAction(), c.okAction);
    EXPECT_EQ(panel->OkCloses(), c.okCloses);
    EXPECT_EQ(Control(L"WTCTitle")->GetText(), c.title);
    EXPECT_EQ(Control(L"WTCContent")->GetText(), c.content);
    EXPECT_EQ(Control(L"WTCCancel")->IsVisible(), c.cancelVisible);
    EXPECT_EQ(Control(L"WTCOK")->IsVisible(), c.okVisible);
    // The container is shown for every case, even for a tip that is no JSON.
    EXPECT_TRUE(Control(L"WarningTipsCtn")->IsVisible());
  }
}

// The broadcast carries the confirm parameter as it was given; its close_wnd 1 also hides the
// overlay.
TEST_F(WarningTipsTest, OkBroadcastsItsActionAndClosesTheOverlay) {
  const std::string action = R"({"click_msg":"login","close_wnd":1,"visible":1})";
  Json::Value tip;
  tip["confirm_param"] = action;
  Show(tip.toStyledString());
  ASSERT_TRUE(IsShown(tips->GetHWND()));
  tips_test::ClickControl(*tips, L"WTCOK");
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0], action);
  EXPECT_FALSE(IsShown(tips->GetHWND()));
}

TEST_F(WarningTipsTest, OkWithoutCloseBroadcastsAndLeavesTheOverlayOpen) {
  Show(R"({"confirm_param":"{\"visible\":1,\"close_wnd\":0}"})");
  tips_test::ClickControl(*tips, L"WTCOK");
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0], R"({"visible":1,"close_wnd":0})");
  EXPECT_TRUE(IsShown(tips->GetHWND()));
}

// A button without an action stays silent when clicked, even if shown, and the overlay stays open.
TEST_F(WarningTipsTest, ButtonWithoutActionDoesNothingEvenWhenShown) {
  Show(R"({"content":"x"})");
  Control(L"WTCCancel")->SetVisible(true);  // a skin that shows it anyway
  uikit_test::PumpMessages();
  tips_test::ClickControl(*tips, L"WTCCancel");
  EXPECT_TRUE(listener.actions.empty());
  EXPECT_TRUE(IsShown(tips->GetHWND()));
}

// The cancel parameter has no close_wnd, yet the click still closes the overlay.
TEST_F(WarningTipsTest, CancelBroadcastsItsOwnAction) {
  Show(R"({"cancel_param":"{\"visible\":1,\"click_msg\":\"no\"}","confirm_param":"{\"visible\":1}"})");
  tips_test::ClickControl(*tips, L"WTCCancel");
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0], R"({"visible":1,"click_msg":"no"})");
  EXPECT_FALSE(IsShown(tips->GetHWND()));
}

TEST_F(WarningTipsTest, HidingChangesNothingButTheContainer) {
  Show(R"({"title":"T","confirm_param":"{\"visible\":1}"})");
  // Hiding only hides the container; the panel's state and its control texts stay as the last tip
  // set them.
  panel->Show(false, std::string());
  EXPECT_FALSE(Control(L"WarningTipsCtn")->IsVisible());
  EXPECT_EQ(panel->GetTitle(), L"T");
  EXPECT_TRUE(panel->IsOkVisible());
  EXPECT_EQ(Control(L"WTCTitle")->GetText(), L"T");
}

// Without an overlay the panel is given no paint manager. A click is built by hand and passed
// straight to Notify, and its broadcast still reaches the listener.
TEST(WarningTipsAlone, WithoutOverlayItKeepsItsStateAndClicksDoNotCrash) {
  auto panel = std::dynamic_pointer_cast<CWarningTips>(CreateWarningTips());
  ASSERT_NE(panel, nullptr);
  panel->Init(nullptr);
  panel->Show(true, R"({"confirm_param":"{\"visible\":1}"})");
  EXPECT_TRUE(panel->IsOkVisible());
  ActionListener listener;
  DuiLib::CButtonUI ok;
  ok.SetName(L"WTCOK");
  DuiLib::TNotifyUI click;
  click.sType = DuiLib::kNotifyClick;
  click.pSender = &ok;
  panel->Notify(click);
  EXPECT_EQ(listener.actions.size(), 1u);
}

}  // namespace
