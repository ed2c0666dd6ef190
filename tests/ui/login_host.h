// A test host for the login sub-windows: a real window built from the
// program's login host skin, whose notifications go to the sub-window it
// opened, and a record of the calls the sub-window makes back into it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/posted_input.h"
#include "tests/duilib/test_support.h"
#include "ui/sub_wnd.h"

namespace ui_test {

struct HostCalls {
  std::vector<std::string> quickLogins;
  int pictCheckClosed = 0;
  int retries = 0;
};

// The host interface; it may die before the window and the sub-window.
class TestHost : public ISubWndHost {
 public:
  TestHost(DuiLib::CPaintManagerUI* manager, HostCalls* calls) : m_manager(manager), m_calls(calls) {}
  DuiLib::CPaintManagerUI* GetPaintManager() override { return m_manager; }
  void OnQuickLogin(const std::string& account) override { m_calls->quickLogins.push_back(account); }
  void OnPictCheckClosed() override { m_calls->pictCheckClosed++; }
  void OnRetryLogin() override { m_calls->retries++; }

 private:
  DuiLib::CPaintManagerUI* m_manager;
  HostCalls* m_calls;
};

class LoginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    ASSERT_TRUE(window.Open());
    PlaceTopRight(window.GetHWND());
    // The host shows one panel at a time, chosen by whoever opens it.
    for (const wchar_t* panel :
         {L"QuickLoginCtn", L"SecurityCheckCtn", L"LoginingCtn", L"LoginFailCtn", L"PictCheckCtn"}) {
      Control(panel)->SetVisible(false);
    }
    host = std::make_shared<TestHost>(&window.pm, &calls);
    window.recorder.hook = [this](DuiLib::TNotifyUI& msg) {
      if (sub) sub->Notify(msg);
    };
  }

  // Creates the sub-window of that id from the registry and connects it.
  template <class T>
  std::shared_ptr<T> OpenSub(int32_t id) {
    RegisterLoginSubWnds();
    sub = CreateSubWnd(id);
    if (!sub) return nullptr;
    sub->Init(host);
    return std::dynamic_pointer_cast<T>(sub);
  }

  DuiLib::CControlUI* Control(const wchar_t* name) { return window.pm.FindControl(name); }
  std::wstring Text(const wchar_t* name) { return Control(name)->GetText(); }
  bool Visible(const wchar_t* name) { return Control(name)->IsVisible(); }

  // A click at the centre of a control, through the window's input.
  void ClickOn(DuiLib::CControlUI* control) { PostClickOn(window.GetHWND(), window.pm, control); }
  void ClickOn(const wchar_t* name) { ClickOn(Control(name)); }

  uikit_test::TestWindow window{L"UILoginHost.xml"};
  HostCalls calls;
  std::shared_ptr<TestHost> host;
  std::shared_ptr<ISubWnd> sub;
};

}  // namespace ui_test
