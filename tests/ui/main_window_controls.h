// The main window's controls found and clicked by name, as a player clicks
// them: in the middle of a control that must be the one found there; and
// whether a player sees one. Mixed into the fixtures of the window's command
// tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text_convert.h"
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

  // Whether a player sees the control: the window shown and not minimised,
  // the control and every one of its parents visible, its place laid out
  // inside the window, nothing of the skin drawn over its middle (what is
  // found there is the control or one of its own children), and no other
  // shown window of the program over the window there.
  ::testing::AssertionResult Seen(const wchar_t* name) {
    const std::string what = "\"" + Narrow(name) + "\" ";
    HWND window = Window().GetHWND();
    if (!::IsWindowVisible(window) || ::IsIconic(window))
      return ::testing::AssertionFailure() << "window hidden";
    DuiLib::CPaintManagerUI& pm = Window().GetPaintManager();
    pm.UpdateLayout();
    DuiLib::CControlUI* control = pm.FindControl(name);
    if (!control) return ::testing::AssertionFailure() << what << "missing";
    for (DuiLib::CControlUI* c = control; c; c = c->GetParent()) {
      if (!c->IsVisible())
        return ::testing::AssertionFailure() << what << "hidden by \"" << Narrow(c->GetName()) << "\"";
    }
    const RECT& place = control->GetPos();
    RECT client = {};
    ::GetClientRect(window, &client);
    RECT inside = {};
    if (::IsRectEmpty(&place) || !::IntersectRect(&inside, &place, &client) ||
        !::EqualRect(&inside, &place)) {
      return ::testing::AssertionFailure() << what << "has no place inside the window";
    }
    const POINT centre = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    DuiLib::CControlUI* front = pm.FindControl(centre);
    DuiLib::CControlUI* owner = front;
    while (owner && owner != control) owner = owner->GetParent();
    if (!owner) {
      return ::testing::AssertionFailure()
             << what << "covered by \"" << (front ? Narrow(front->GetName()) : "") << "\"";
    }
    POINT screen = centre;
    ::ClientToScreen(window, &screen);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    for (HWND above = ::GetWindow(window, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
      DWORD aboveProcess = 0;
      ::GetWindowThreadProcessId(above, &aboveProcess);
      RECT rect = {};
      if (aboveProcess != process || !::IsWindowVisible(above) || !::GetWindowRect(above, &rect)) continue;
      if (::PtInRect(&rect, screen)) {
        wchar_t className[64] = {};
        ::GetClassNameW(above, className, 64);
        return ::testing::AssertionFailure() << what << "under the window of class " << Narrow(className);
      }
    }
    return ::testing::AssertionSuccess();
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

 private:
  static std::string Narrow(const std::wstring& text) { return Utf8FromWide(text); }
};

}  // namespace main_window_test
