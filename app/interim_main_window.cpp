/*
 * Gives MiniManager a plain, undrawn top-level window. CreateMainWindow passes `this` as the
 * creation parameter, and WndProc stores it in GWLP_USERDATA at WM_NCCREATE so later messages find
 * the object. A caption close goes to the owner's RequestClose instead of destroying the window.
 * WM_DESTROY clears the handle and reports OnUserExit. The layout calls do nothing.
 */
#include "app/interim_main_window.h"

#include "app/mini_manager.h"
#include "common/cmdline.h"

namespace {
constexpr wchar_t kClassName[] = L"MainWindow";
}

MainWindow::MainWindow(MiniManager* owner) : m_owner(owner) {}

MainWindow::~MainWindow() {
  if (m_wnd && IsWindow(m_wnd)) {
    // The pointer is detached first, so the WM_DESTROY that DestroyWindow sends does not reach the
    // object or call OnUserExit.
    SetWindowLongPtrW(m_wnd, GWLP_USERDATA, 0);
    DestroyWindow(m_wnd);
  }
}

bool MainWindow::CreateMainWindow() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &MainWindow::WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  // A second registration of the same class fails, but creation still finds the class already
  // registered.
  RegisterClassExW(&wc);
  m_wnd = CreateWindowExW(0, kClassName, kMainWindowCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, 462, 652, nullptr, nullptr, wc.hInstance, this);
  if (!m_wnd) return false;
  // In a silent install the window exists but is never shown.
  if (!IsSilentInstall()) ShowAndActivate();
  return true;
}

void MainWindow::ShowWindow(bool show) {
  if (m_wnd && IsWindow(m_wnd)) ::ShowWindow(m_wnd, show ? SW_SHOW : SW_HIDE);
}

void MainWindow::ShowAndActivate() {
  if (!m_wnd || !IsWindow(m_wnd)) return;
  ::ShowWindow(m_wnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_wnd);
}

void MainWindow::StartInstall() {
  if (m_owner) m_owner->ConfirmInstallDir();
}

LRESULT CALLBACK MainWindow::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Only a WM_CLOSE whose wParam is 0 is taken over. Any other falls through to DefWindowProcW,
    // which destroys the window.
    if (self && msg == WM_CLOSE && wParam == 0) {
      // The caption's close box asks the controller, which decides.
      if (self->m_owner) self->m_owner->RequestClose();
      return 0;
    }
    if (self && msg == WM_DESTROY) {
      self->m_wnd = nullptr;
      if (self->m_owner) self->m_owner->OnUserExit();
    }
  } catch (...) {
  }
  // Every message, including those handled above except the taken-over close, still gets its
  // default handling.
  return DefWindowProcW(wnd, msg, wParam, lParam);
}
