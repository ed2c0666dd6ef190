// Parent window and skin set-up of the tips overlay tests.
#include "tests/ui/tips_test_support.h"

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

namespace tips_test {
namespace {

const wchar_t kParentClass[] = L"TipsTestParent";

void RegisterParentClass() {
  // The function-local static runs the lambda once per process, so building many ParentWindows
  // registers the class only once; a failed registration is kept but not reported, and window
  // creation would then return null.
  static const bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kParentClass;
    return ::RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

void UseTipsSkin() {
  DuiLib::CResourceSource::SetResourceZip(L"");
  DuiLib::CResourceSource::SetResourcePath(uikit_test::TestDir() + L"tips_skin\\");
}

ParentWindow::ParentWindow(int x, int y, int width, int height) {
  RegisterParentClass();
  // The style carries WS_MINIMIZEBOX so that tests can watch the overlay remove it.
  m_hwnd = ::CreateWindowExW(0, kParentClass, L"parent", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             x, y, width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
  // Pumping lets the creation and show messages be handled before a test reads the window's state.
  uikit_test::PumpMessages();
}

ParentWindow::~ParentWindow() {
  // The handle is null when creation failed, and then nothing is destroyed.
  if (m_hwnd) ::DestroyWindow(m_hwnd);
}

RECT ParentWindow::Rect() const { return WindowRect(m_hwnd); }

RECT WindowRect(HWND window) {
  RECT rc = {};
  ::GetWindowRect(window, &rc);
  return rc;
}

bool IsShown(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

POINT ControlCentre(CTipsWnd& tips, const wchar_t* name) {
  DuiLib::CPaintManagerUI* pm = tips.GetPaintManager();
  // Layout is brought up to date first so that GetPos reflects the current skin and size.
  pm->UpdateLayout();
  DuiLib::CControlUI* control = pm->FindControl(name);
  // (-1, -1) marks a control name that is not found.
  if (!control) return POINT{-1, -1};
  const RECT& rc = control->GetPos();
  // Integer midpoint; for example a control at 10,20,31,41 gives the point 20,30.
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void ClickControl(CTipsWnd& tips, const wchar_t* name) {
  const POINT pt = ControlCentre(tips, name);
  uikit_test::Click(tips.GetHWND(), pt.x, pt.y);
}

}  // namespace tips_test
