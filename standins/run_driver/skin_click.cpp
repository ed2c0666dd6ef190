/*
 * Works out where a named control of a skinned window sits by building the skin's dialog with
 * DuiLib away from any window. The dialog is scaled to the client width, the caller's shown and
 * hidden lists are applied, and it is laid out at the client size. LocateControl reduces the
 * control's rectangle to its centre, and SendClick delivers the pointer moves and a left click at
 * that point to the window.
 */
#include "skin_click.h"

#include "lib_src/duilib/UIlib.h"
#include "tools/skin_render/skin_renderer.h"

namespace run_driver {
namespace {

void SetVisibility(DuiLib::CPaintManagerUI& manager, const std::vector<std::wstring>& names, bool visible) {
  for (const std::wstring& name : names) {
    if (DuiLib::CControlUI* control = manager.FindControl(name.c_str())) control->SetVisible(visible);
  }
}

}  // namespace

bool PlaceControl(const ClickRequest& request, SIZE clientSize, RECT* place, std::wstring* error) {
  skin_render::PointAtSkinSource(request.skinSource);
  DuiLib::CPaintManagerUI manager;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(request.skinFile.c_str(), nullptr, &manager);
  if (!root) {
    *error = L"cannot build " + request.skinFile;
    return false;
  }
  manager.AttachDialog(root);
  const SIZE skin = manager.GetInitSize();
  // The scale is a percentage taken from the width ratio: a skin 800 wide in a client 1000 wide
  // gives 125. It is skipped when either width is 0.
  if (skin.cx > 0 && clientSize.cx > 0) manager.SetScale(MulDiv(clientSize.cx, 100, skin.cx));
  // The hidden list is applied before the shown list, so a name in both lists ends up visible.
  SetVisibility(manager, request.hidden, false);
  SetVisibility(manager, request.shown, true);
  root->SetPos(RECT{0, 0, clientSize.cx, clientSize.cy});
  DuiLib::CControlUI* control = manager.FindControl(request.control.c_str());
  if (!control) {
    *error = L"no control named " + request.control;
    return false;
  }
  *place = control->GetPos();
  // An empty rectangle means the control is collapsed or hidden in this layout.
  if (place->right <= place->left || place->bottom <= place->top) {
    *error = L"the control " + request.control + L" takes no room in this view";
    return false;
  }
  return true;
}

bool LocateControl(const ClickRequest& request, SIZE clientSize, POINT* centre, std::wstring* error) {
  RECT place = {};
  if (!PlaceControl(request, clientSize, &place, error)) return false;
  // Uses integer halves: left 10 and right 21 give a centre x of 15.
  centre->x = (place.left + place.right) / 2;
  centre->y = (place.top + place.bottom) / 2;
  return true;
}

bool SendClick(HWND window, POINT at, DWORD answerMs) {
  // MAKELPARAM keeps only the low 16 bits of each coordinate.
  const LPARAM where = MAKELPARAM(at.x, at.y);
  const struct {
    UINT message;
    WPARAM keys;
    LPARAM point;
  } steps[] = {
      // The pointer comes from elsewhere: a control that took the place of
      // the last one clicked (resume after pause) becomes the one under it.
      {WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)},
      {WM_MOUSEMOVE, 0, where},
      {WM_LBUTTONDOWN, MK_LBUTTON, where},
      {WM_LBUTTONUP, 0, where},
  };
  const size_t count = sizeof(steps) / sizeof(steps[0]);
  for (size_t i = 0; i < count; ++i) {
    DWORD_PTR answer = 0;
    // Each step is sent and waits at most answerMs for the window to handle it before the next one
    // goes.
    if (SendMessageTimeoutW(window, steps[i].message, steps[i].keys, steps[i].point, SMTO_NORMAL, answerMs,
                            &answer))
      continue;
    // After a time-out the remaining steps are posted without waiting, so the button-up still
    // follows the button-down in the queue.
    for (size_t rest = i + 1; rest < count; ++rest)
      PostMessageW(window, steps[rest].message, steps[rest].keys, steps[rest].point);
    return false;
  }
  return true;
}

}  // namespace run_driver
