// Input for window tests that share the desktop with other tests running at
// the same time: clicks are posted to the window without moving the real
// pointer (others' hover checks depend on where it rests), and the windows
// sit at the top-right of the screen, away from the other tests' windows.
#pragma once

#include <windows.h>

#include "tests/duilib/test_support.h"

namespace ui_test {

// A posted click at the centre of a control, laid out afresh first.
inline void PostClickOn(HWND window, DuiLib::CPaintManagerUI& manager, DuiLib::CControlUI* control) {
  manager.UpdateLayout();
  const RECT pos = control->GetPos();
  uikit_test::PostClick(window, (pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
}

inline void PlaceTopRight(HWND window) {
  RECT rc;
  ::GetWindowRect(window, &rc);
  const int x = ::GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left) - 20;
  ::SetWindowPos(window, nullptr, x, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui_test
