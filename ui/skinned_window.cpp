/*
 * Lets a frameless skinned window be dragged by its skin's caption rectangle and keeps the system
 * from drawing a frame. HandleSkinnedWindowMessage answers the non-client messages first and
 * passes only the rest to the paint manager.
 */
#include "ui/skinned_window.h"

#include <string>

#include "lib_src/duilib/UIControl.h"

LRESULT NcHitTestCaption(LPARAM lParam, HWND window, DuiLib::CPaintManagerUI& manager) {
  // Cast through short so positions left of or above the primary monitor stay negative.
  POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ScreenToClient(window, &pt);
  const RECT caption = manager.GetCaptionRect();
  if (pt.x >= caption.left && pt.x < caption.right && pt.y >= caption.top && pt.y < caption.bottom) {
    DuiLib::CControlUI* control = manager.FindControl(pt);
    if (!control) return HTCAPTION;
    // Only plain layout containers count as caption, so buttons or labels inside the caption
    // rectangle keep their clicks.
    const std::wstring className = control->GetClass();
    if (className == L"ContainerUI" || className == L"VerticalLayoutUI" ||
        className == L"HorizontalLayoutUI") {
      return HTCAPTION;
    }
  }
  return HTCLIENT;
}

namespace {

bool HandleNonClientMessage(UINT msg, WPARAM wParam, LPARAM lParam, HWND window,
                            DuiLib::CPaintManagerUI& manager, LRESULT& result) {
  switch (msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCLBUTTONDBLCLK:
      result = 0;
      return true;
    case WM_NCHITTEST:
      result = NcHitTestCaption(lParam, window, manager);
      return true;
    case WM_NCACTIVATE:
      if (::IsIconic(window)) return false;
      // Answered directly, so the system never draws its own caption; while deactivating, TRUE
      // lets the change go ahead.
      result = wParam == 0 ? TRUE : FALSE;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HandleSkinnedWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, HWND window,
                                DuiLib::CPaintManagerUI& manager, LRESULT& result) {
  return HandleNonClientMessage(msg, wParam, lParam, window, manager, result) ||
         manager.MessageHandler(msg, wParam, lParam, result);
}
