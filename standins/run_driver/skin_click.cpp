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

bool LocateControl(const ClickRequest& request, SIZE clientSize, POINT* centre, std::wstring* error) {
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
  if (skin.cx > 0 && clientSize.cx > 0) manager.SetScale(MulDiv(clientSize.cx, 100, skin.cx));
  SetVisibility(manager, request.hidden, false);
  SetVisibility(manager, request.shown, true);
  root->SetPos(RECT{0, 0, clientSize.cx, clientSize.cy});
  DuiLib::CControlUI* control = manager.FindControl(request.control.c_str());
  if (!control) {
    *error = L"no control named " + request.control;
    return false;
  }
  const RECT& place = control->GetPos();
  if (place.right <= place.left || place.bottom <= place.top) {
    *error = L"the control " + request.control + L" takes no room in this view";
    return false;
  }
  centre->x = (place.left + place.right) / 2;
  centre->y = (place.top + place.bottom) / 2;
  return true;
}

void PostClick(HWND window, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  // The pointer comes from elsewhere: a control that took the place of the
  // last one clicked (resume after pause) becomes the one under the pointer.
  PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  PostMessageW(window, WM_MOUSEMOVE, 0, where);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(window, WM_LBUTTONUP, 0, where);
}

}  // namespace run_driver
