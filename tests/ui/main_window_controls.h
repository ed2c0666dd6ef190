// The main window's controls found and clicked by name, as a player clicks
// them: in the middle of a control that must be the one found there. Mixed
// into the fixtures of the window's command tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/duilib/test_support.h"
#include "ui/main_window.h"

namespace main_window_test {

class MainWindowControls {
 public:
  // The program's skin as copied beside the test, and the pointer out of the
  // way of the clicks.
  static void UseCommandsSkin() {
    DuiLib::CResourceSource::SetResourceZip(L"");
    DuiLib::CResourceSource::SetResourcePath(uikit_test::TestDir() + L"res\\");
    ::SetCursorPos(0, 0);
  }

  DuiLib::CControlUI* Find(const wchar_t* name) { return Window().GetPaintManager().FindControl(name); }
  template <class T>
  T* FindAs(const wchar_t* name) {
    return dynamic_cast<T*>(Find(name));
  }
  bool Visible(const wchar_t* name) {
    DuiLib::CControlUI* control = Find(name);
    return control && control->IsVisible();
  }

  // The middle of a control, which must be the control found there.
  void Centre(const wchar_t* name, POINT& centre) {
    DuiLib::CPaintManagerUI& pm = Window().GetPaintManager();
    uikit_test::PumpMessages();
    pm.UpdateLayout();
    DuiLib::CControlUI* control = pm.FindControl(name);
    ASSERT_NE(control, nullptr) << "no control";
    const RECT& rc = control->GetPos();
    centre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ASSERT_EQ(pm.FindControl(centre), control) << "the control is hidden or covered";
  }

  // Clicks the middle of a control and runs what the click caused.
  void Click(const wchar_t* name) {
    POINT centre = {};
    ASSERT_NO_FATAL_FAILURE(Centre(name, centre));
    uikit_test::Click(Window().GetHWND(), centre.x, centre.y);
    uikit_test::PumpMessages();
  }

 protected:
  ~MainWindowControls() = default;
  virtual MainWindow& Window() = 0;
};

}  // namespace main_window_test
