// CWindowWnd: class registration, creation and the shared window procedure.
#include "lib_src/duilib/UIBase.h"

#include <exception>

#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIResource.h"

namespace DuiLib {
namespace {

// The first message that carries the CREATESTRUCT, so the object is bound before WM_CREATE; any
// message sent earlier finds no object and goes to DefWindowProcW.
constexpr UINT kMessageBeingCreated = WM_NCCREATE;

// The one exception boundary of every kit window: C++ exceptions cannot
// cross the system's frames. A failed message is logged here once and
// answers 0.
template <class Call>
void CallGuarded(UINT msg, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    KitLog().LogE(L"[CWindowWnd] exception in message %u: %S", msg, e.what());
  } catch (...) {
    KitLog().LogE(L"[CWindowWnd] unknown exception in message %u", msg);
  }
}

}  // namespace

CWindowWnd::~CWindowWnd() {
  // The procedure must not reach a destroyed object.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
}

// No superclass by default, so Create registers a fresh class whose procedure is WindowProc.
LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }

UINT CWindowWnd::GetClassStyle() const { return 0; }

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(m_superWndProc, m_hWnd, msg, wParam, lParam);
}

// Runs on every Create, so a class that is already registered counts as success.
bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = GetClassStyle();
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = CResourceSource::GetInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExW(&wc)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_CLASS_ALREADY_EXISTS) return true;
  KitLog().LogE(L"[CWindowWnd] RegisterClassExW failed err=%u class=%s", error, wc.lpszClassName);
  return false;
}

bool CWindowWnd::RegisterSuperclass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  // Looked up first among system classes (null instance), then in this module; this runs even when
  // the new class already exists, because each object needs the superclass's procedure in
  // m_superWndProc.
  if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
      !::GetClassInfoExW(CResourceSource::GetInstance(), GetSuperClassName(), &wc)) {
    KitLog().LogE(L"[CWindowWnd] unknown superclass %s", GetSuperClassName());
    return false;
  }
  m_superWndProc = wc.lpfnWndProc;
  // The new class keeps the superclass's styles, cursor and other fields; only procedure, instance
  // and name change, and HandleMessage forwards to the saved procedure by default.
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = CResourceSource::GetInstance();
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExW(&wc)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_CLASS_ALREADY_EXISTS) return true;
  KitLog().LogE(L"[CWindowWnd] RegisterClassExW (superclass) failed err=%u", error);
  return false;
}

HWND CWindowWnd::Create(HWND parent, LPCTSTR name, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu) {
  // Converts edges to a size: {10, 20, 110, 220} gives x 10, y 20, cx 100, cy 200.
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

HWND CWindowWnd::Create(HWND parent, LPCTSTR name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) {
  const bool registered = GetSuperClassName() ? RegisterSuperclass() : RegisterWindowClass();
  if (!registered) return nullptr;
  // this travels as lpCreateParams; WindowProc stores the handle in m_hWnd on WM_NCCREATE, and
  // m_hWnd is what is returned.
  HWND window = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                                  CResourceSource::GetInstance(), this);
  if (!window) {
    const DWORD error = ::GetLastError();
    KitLog().LogE(L"[CWindowWnd] CreateWindowExW failed err=%u class=%s", error, GetWindowClassName());
  }
  return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::Close(UINT result) {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

void CWindowWnd::CenterWindow() {
  if (!m_hWnd) return;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  RECT area;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  // A hidden or minimized owner has no useful rectangle, so the monitor's work area is used
  // instead.
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    area = work;
  }
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // An owner spanning x 0 to 800 and a window 200 wide give x = (0 + 800 - 200) / 2 = 300.
  int x = (area.left + area.right - width) / 2;
  int y = (area.top + area.bottom - height) / 2;
  // Keep the window on its monitor's work area.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  // The left and top clamps come last, so a window larger than the work area lines up with its
  // left and top edges.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == kMessageBeingCreated) {
    auto* create = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    self = static_cast<CWindowWnd*>(create->lpCreateParams);
    // A null create parameter leaves the window unbound; it then runs on DefWindowProcW
    // throughout.
    if (self) {
      self->m_hWnd = window;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    // Zero before binding and after unbinding, in which case the message goes to DefWindowProcW.
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(window, msg, wParam, lParam);
  // Stays 0 when the handler throws, which is the answer CallGuarded gives for a failed message.
  LRESULT result = 0;
  CallGuarded(msg, [&] { result = self->HandleMessage(msg, wParam, lParam); });
  if (msg == WM_NCDESTROY) {
    // Even after a failed last message: the window is gone either way, and
    // a later message must not reach the object through it.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // OnFinalMessage runs last, after the object is unbound; nothing here touches self afterwards.
    self->m_hWnd = nullptr;
    CallGuarded(msg, [&] { self->OnFinalMessage(window); });
  }
  return result;
}

}  // namespace DuiLib
