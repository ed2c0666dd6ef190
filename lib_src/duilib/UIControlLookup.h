// Looking a skin's controls up by name and class, and showing or hiding
// controls that a skin may not have. Windows keep the controls they need as
// pointers found once, each of which may be null.
#pragma once

#include "lib_src/duilib/UIControl.h"
#include "lib_src/duilib/UIManager.h"

namespace DuiLib {

// The control of that name when it is a T; null when the manager is null,
// no control has the name, or the control is of another class.
template <class T>
T* FindControlAs(const CPaintManagerUI* manager, LPCTSTR name) {
  return manager ? dynamic_cast<T*>(manager->FindControl(name)) : nullptr;
}

template <class T>
T* FindControlAs(const CPaintManagerUI& manager, LPCTSTR name) {
  return FindControlAs<T>(&manager, name);
}

// Shows or hides the control; nothing for a null one.
inline void SetControlVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace DuiLib
