// The sub-window registry: the five login sub-windows under their ids, the
// first registration of an id winning, and sub-windows without a usable
// host or whose host went away.
#include <gtest/gtest.h>

#include "tests/ui/login_host.h"
#include "ui/login_fail.h"
#include "ui/logining.h"
#include "ui/pict_check.h"
#include "ui/quick_login.h"
#include "ui/security_check.h"
#include "ui/sub_wnd.h"

namespace {

// Carries only an integer tag, so a test can tell which registered factory built the object that
// an id returns.
class Marker : public ISubWnd {
 public:
  explicit Marker(int tag) : tag(tag) {}
  int tag;
};

// The tag is captured by value, so each call of the returned factory makes a fresh Marker with
// that same tag.
SubWndFactory MarkerFactory(int tag) {
  return [tag] { return std::make_shared<Marker>(tag); };
}

// Yields 0 when the id has no entry or its entry builds something other than a Marker, so the
// tests use only nonzero tags to keep those cases apart from a real match.
int TagOf(int32_t id) {
  auto marker = std::dynamic_pointer_cast<Marker>(CreateSubWnd(id));
  return marker ? marker->tag : 0;
}

TEST(SubWndRegistryTest, StartUpEntersTheFiveLoginWindowsUnderTheirIds) {
  // The registry is reached through a getter and outlives a single test, so each test clears it
  // before registering.
  GetSubWndRegistry().clear();
  RegisterLoginSubWnds();
  std::vector<int32_t> ids;
  for (const auto& entry : GetSubWndRegistry()) ids.push_back(entry.first);
  // The expected ids are in ascending order, so this check also requires the registry to be walked
  // in id order.
  EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 5, 6}), ids);
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CQuickLogin>(CreateSubWnd(kSubWndQuickLogin)));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CSecurityCheck>(CreateSubWnd(kSubWndSecurityCheck)));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CLogining>(CreateSubWnd(kSubWndLogining)));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CLoginFail>(CreateSubWnd(kSubWndLoginFail)));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CPictCheck>(CreateSubWnd(kSubWndPictCheck)));
  // Ids 1 and 7 lie just outside the registered range 2 to 6, so these two calls check both ends.
  EXPECT_EQ(nullptr, CreateSubWnd(1));
  EXPECT_EQ(nullptr, CreateSubWnd(7));
  // Each call makes a new object.
  EXPECT_NE(CreateSubWnd(kSubWndLogining), CreateSubWnd(kSubWndLogining));
}

TEST(SubWndRegistryTest, TheFirstRegistrationOfAnIdWins) {
  struct Step {
    int32_t id;
    int tag;
    bool entered;
  };
  // Traced: 40/1 enters, 40/2 is refused, 41/3 enters, 40/4 and 41/5 are refused, and 42/6 enters,
  // which leaves tags 1, 3 and 6 under ids 40, 41 and 42.
  const Step steps[] = {
      {40, 1, true}, {40, 2, false}, {41, 3, true}, {40, 4, false}, {41, 5, false}, {42, 6, true},
  };
  GetSubWndRegistry().clear();
  for (const Step& step : steps) {
    // Streaming the id and tag names the step that failed.
    EXPECT_EQ(step.entered, RegisterSubWnd(step.id, MarkerFactory(step.tag))) << step.id << "/" << step.tag;
  }
  EXPECT_EQ(1, TagOf(40));
  EXPECT_EQ(3, TagOf(41));
  EXPECT_EQ(6, TagOf(42));
  // Cleared again so that ids 40 to 42 with their Marker factories do not reach later tests.
  GetSubWndRegistry().clear();
}

TEST(SubWndRegistryTest, StartUpKeepsAnEarlierEntryAndIsNotReplacedLater) {
  GetSubWndRegistry().clear();
  // Registered before start-up, so RegisterLoginSubWnds must keep this Marker 7 rather than put
  // its own logining window under the id.
  RegisterSubWnd(kSubWndLogining, MarkerFactory(7));
  RegisterLoginSubWnds();
  // Refused, because the first RegisterLoginSubWnds already filled this id; the second start-up
  // call then adds nothing, so the count stays at five.
  RegisterSubWnd(kSubWndLoginFail, MarkerFactory(8));
  RegisterLoginSubWnds();
  EXPECT_EQ(5u, GetSubWndRegistry().size());
  EXPECT_EQ(7, TagOf(kSubWndLogining));
  EXPECT_NE(nullptr, std::dynamic_pointer_cast<CLoginFail>(CreateSubWnd(kSubWndLoginFail)));
  GetSubWndRegistry().clear();
}

// Every kind, connected to nothing or to a host without a window, takes
// every call without effect.
TEST(SubWndRegistryTest, WithoutAHostOrItsWindowEveryCallIsSkipped) {
  GetSubWndRegistry().clear();
  RegisterLoginSubWnds();
  ui_test::HostCalls calls;
  auto windowless = std::make_shared<ui_test::TestHost>(nullptr, &calls);
  // The loop assumes the five login ids are contiguous from quick login to picture check, which
  // the id list in the first test bears out as 2 to 6.
  for (int32_t id = kSubWndQuickLogin; id <= kSubWndPictCheck; ++id) {
    for (bool withHost : {false, true}) {
      std::shared_ptr<ISubWnd> sub = CreateSubWnd(id);
      sub->Init(withHost ? windowless : nullptr);
      sub->Show(true, "");
      // A filled JSON text drives each kind through its parsing path as well as the empty-text
      // path of the line above.
      sub->Show(true, R"({"count":1,"list":[{"uin":1001,"head":""}],"err_code":1,"err_msg":"x"})");
      sub->OnRiskFound();
      sub->OnScanning();
      sub->OnScanFinished();
      DuiLib::TNotifyUI click;
      click.sType = DuiLib::kNotifyClick;
      sub->Notify(click);
      sub->Show(false, "");
    }
  }
  // Neither recorder may move: no quick login and no retry or picture-check close reached the
  // host's call log.
  EXPECT_TRUE(calls.quickLogins.empty());
  EXPECT_EQ(0, calls.pictCheckClosed + calls.retries);
}

}  // namespace

namespace ui_test {
namespace {

// The buttons that call the host do nothing once the host is gone.
TEST_F(LoginHostTest, ButtonsThatCallAGoneHostDoNothing) {
  std::shared_ptr<ISubWnd> fail = OpenSub<ISubWnd>(kSubWndLoginFail);
  std::shared_ptr<ISubWnd> pict = CreateSubWnd(kSubWndPictCheck);
  pict->Init(host);
  fail->Show(true, "");
  ClickOn(L"LFCRetry");
  // While the host is alive, the retry button reaches it exactly once.
  EXPECT_EQ(1, calls.retries);

  // After the test's handle on the host is released, later clicks must leave the call counts as
  // they were.
  host.reset();
  ClickOn(L"LFCRetry");
  fail->Show(false, "");
  // Making the picture check the fixture's current sub-window, so that the following clicks are
  // aimed at its buttons.
  sub = pict;
  pict->Show(true, "");
  ClickOn(L"PCCOK");
  ClickOn(L"PCCCancel");
  EXPECT_EQ(1, calls.retries);
  EXPECT_EQ(0, calls.pictCheckClosed);
}

}  // namespace
}  // namespace ui_test
