// Shared pieces of the tips overlay tests: the test skin and a plain parent
// window standing in for the main window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui/tips_wnd.h"

namespace tips_test {

// Points the kit at the overlay's test skin folder beside the executable.
void UseTipsSkin();

// A plain popup with caption, system menu and minimise box, shown without
// activation at the given rectangle.
class ParentWindow {
 public:
  ParentWindow(int x, int y, int width, int height);
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND hwnd() const { return m_hwnd; }
  RECT Rect() const;

 private:
  HWND m_hwnd = nullptr;
};

RECT WindowRect(HWND window);
bool IsShown(HWND window);
// The centre of a named control of the overlay, in its client coordinates.
POINT ControlCentre(CTipsWnd& tips, const wchar_t* name);
// Clicks a named control of the overlay with posted mouse messages.
void ClickControl(CTipsWnd& tips, const wchar_t* name);

}  // namespace tips_test
