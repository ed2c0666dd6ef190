// The hidden-window base of the controller, the stages, the tips window and
// the tray icon. UI thread only: the window belongs to the creating thread.
#include "app/vorn_wnd_msg_processor.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "common/logger.h"

namespace {

Logger& Log() {
  static Logger log("VornWndMsgProcessor");
  return log;
}

const wchar_t kOwnerProperty[] = L"wnd_class";

bool g_failHiddenWindowsForTest = false;

}  // namespace

void SetHiddenWindowFailureForTest(bool fail) { g_failHiddenWindowsForTest = fail; }

VornWndMsgProcessor::VornWndMsgProcessor() {
  // The member's address keeps two instances built in one tick apart.
  const std::string name = "_VORN_WND_CLASS_" + std::to_string(::GetTickCount()) + "_" +
                           std::to_string(reinterpret_cast<intptr_t>(&m_className));
  m_className.assign(name.begin(), name.end());  // ASCII only: the same in every code page
}

VornWndMsgProcessor::~VornWndMsgProcessor() {
  if (m_wnd) DetachAndDestroyWnd();
  m_wnd = nullptr;
  if (m_classRegistered) ::UnregisterClassW(m_className.c_str(), nullptr);
}

bool VornWndMsgProcessor::CreateWnd(bool subclass_static) {
  if (g_failHiddenWindowsForTest) {
    Log().LogE(L"[VornWndMsgProcessor::CreateWnd()][failed by the test seam][this %p]", this);
    return false;
  }
  return subclass_static ? TakeOverStaticWnd() : CreateOwnClassWnd();
}

bool VornWndMsgProcessor::CreateOwnClassWnd() {
  Log().LogE(L"[VornClassRegister::VornClassRegister()][CreateWnd]");
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.lpfnWndProc = SharedWndProc;
  wc.lpszClassName = m_className.c_str();
  if (!::RegisterClassExW(&wc)) {
    const DWORD error = ::GetLastError();
    Log().LogE(L"[VornClassRegister::VornClassRegister()][ClassRegister error][errorid %d][this %p]",
               static_cast<int>(error), this);
  }
  m_classRegistered = true;
  m_wnd = ::CreateWindowExW(0, m_className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                            nullptr);
  if (!m_wnd) {
    const DWORD error = ::GetLastError();
    Log().LogE(L"[VornWndMsgProcessor::CreateWnd()][CreateWnd error][errorid %d][this %p]",
               static_cast<int>(error), this);
    return false;
  }
  if (!StoreOwner()) {
    Log().LogE(L"[VornWndMsgProcessor::CreateWnd()][SetWindowLongPtr error][errorid %d][this %p]",
               static_cast<int>(::GetLastError()), this);
    if (!::SetPropW(m_wnd, kOwnerProperty, static_cast<HANDLE>(this))) {
      Log().LogE(L"[VornWndMsgProcessor::CreateWnd()][SetProp error][errorid %d][this %p]",
                 static_cast<int>(::GetLastError()), this);
      AbandonWindowAndExit();
    }
  }
  ::ShowWindow(m_wnd, SW_HIDE);
  ::UpdateWindow(m_wnd);
  return true;
}

bool VornWndMsgProcessor::TakeOverStaticWnd() {
  if (!m_wnd || !::IsWindow(m_wnd)) {
    m_wnd = ::CreateWindowExW(0, L"static", m_className.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
  }
  if (m_wnd && ::IsWindow(m_wnd)) {
    ::SetWindowLongPtrW(m_wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SharedWndProc));
    ::SetWindowLongPtrW(m_wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  if (!m_wnd) return false;
  if (!StoreOwner()) AbandonWindowAndExit();
  ::ShowWindow(m_wnd, SW_HIDE);
  ::UpdateWindow(m_wnd);
  return true;
}

bool VornWndMsgProcessor::StoreOwner() {
  ::SetLastError(0);
  const LONG_PTR previous = ::SetWindowLongPtrW(m_wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return !(previous == 0 && ::GetLastError() != 0);
}

void VornWndMsgProcessor::AbandonWindowAndExit() {
  ::DestroyWindow(m_wnd);
  m_wnd = nullptr;
  // The normal C runtime exit, so that exit handlers such as the log file's run.
  std::exit(-1);
}

bool VornWndMsgProcessor::Uninitialize() {
  Log().LogT(L"[VornWndMsgProcessor::Uninitialize()][Uninitialize][m_wnd %u][this %p]",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_wnd)), this);
  return DetachAndDestroyWnd();
}

bool VornWndMsgProcessor::DetachAndDestroyWnd() {
  // Detach first: the messages of the destruction must not reach a
  // half-destroyed owner.
  ::SetWindowLongPtrW(m_wnd, GWLP_USERDATA, 0);
  ::RemovePropW(m_wnd, kOwnerProperty);
  if (!::DestroyWindow(m_wnd)) return false;
  m_wnd = nullptr;
  return true;
}

LRESULT CALLBACK VornWndMsgProcessor::SharedWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* owner = reinterpret_cast<VornWndMsgProcessor*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!owner) owner = static_cast<VornWndMsgProcessor*>(::GetPropW(wnd, kOwnerProperty));
  if (!owner) return ::DefWindowProcW(wnd, msg, wParam, lParam);
  try {
    owner->OnRecvWndMsg(wnd, msg, wParam, lParam);
  } catch (const std::exception& e) {
    Log().LogE(L"[VornWndMsgProcessor] exception in message %u: %S", msg, e.what());
    owner->NotifyMessageFailed(msg);
  } catch (...) {
    Log().LogE(L"[VornWndMsgProcessor] unknown exception in message %u", msg);
    owner->NotifyMessageFailed(msg);
  }
  // Only the owner destroys its window (Uninitialize): a task manager's
  // close reaches every top-level window of the process, and without this
  // one the owner's posted messages would go nowhere.
  if (msg == WM_CLOSE) return 0;
  return ::DefWindowProcW(wnd, msg, wParam, lParam);
}

void VornWndMsgProcessor::NotifyMessageFailed(UINT msg) {
  try {
    OnMessageFailed(msg);
  } catch (...) {
    Log().LogE(L"[VornWndMsgProcessor] the failure of message %u could not be handled", msg);
  }
}
