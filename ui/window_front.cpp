// Bringing a window to the front. UI thread.
#include "ui/window_front.h"

void BringWindowToFront(HWND window) {
  if (!::IsWindow(window)) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (::GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMINIMIZED) {
    ::ShowWindow(window, SW_RESTORE);
  }
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  ::BringWindowToTop(window);
}
