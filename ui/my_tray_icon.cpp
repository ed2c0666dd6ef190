// The notification-area icon and its hidden callback window. UI thread only:
// the hidden window belongs to the thread that made the main window.
#include "ui/my_tray_icon.h"

#include <cstring>

#include "app/ui_language.h"
#include "common/logger.h"
#include "ui/main_window.h"

namespace {

Logger& Log() {
  static Logger log("CTrayIcon");
  return log;
}

constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

#if !defined(_WIN64)
// The XP layout: with guidItem, without hBalloonIcon.
static_assert(sizeof(NOTIFYICONDATAW) == 952, "NOTIFYICONDATAW must have the XP layout");
#endif

}  // namespace

CMyTrayIcon::CMyTrayIcon(MainWindow* owner) : m_owner(owner) {
  std::memset(&m_iconData, 0, sizeof(m_iconData));
  m_iconData.cbSize = sizeof(NOTIFYICONDATAW);
  m_iconData.uFlags = kIconFlags;
}

CMyTrayIcon::~CMyTrayIcon() {
  if (GetWnd()) OnDestroy();
}

std::wstring CMyTrayIcon::CutTip(const std::wstring& tip) {
  return tip.size() > kMaxTipLength ? tip.substr(0, kMaxTipLength) : tip;
}

void CMyTrayIcon::Create(HICON icon) {
  m_tip = CutTip(kMainWindowCaption);  // the tip is the main window's caption
  m_iconData.hIcon = icon;
  std::memset(m_iconData.szTip, 0, sizeof(m_iconData.szTip));
  std::memcpy(m_iconData.szTip, m_tip.c_str(), m_tip.size() * sizeof(wchar_t));
  m_iconData.hWnd = GetWnd();
  // Any number unique per icon serves as its id; the address is one (only
  // its low half on a 64-bit build, which is still unique per process).
  m_iconData.uID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(this));
  m_iconData.uCallbackMessage = kCallbackMessage;
  m_iconData.uFlags = kIconFlags;
  AddIcon();
}

void CMyTrayIcon::ListenForTaskbarCreated() {
  m_taskbarCreatedMsg = ::RegisterWindowMessageW(L"TaskbarCreated");
  m_taskbarFilterCall = AllowMessageThroughFilter(GetWnd(), m_taskbarCreatedMsg, m_filterLookup);
}

BOOL CMyTrayIcon::CallShell(DWORD message) {
  if (m_shellNotify) return m_shellNotify(message, &m_iconData);
  return ::Shell_NotifyIconW(message, &m_iconData);
}

bool CMyTrayIcon::AddIcon() {
  if (!m_removed) RemoveIcon();
  m_iconData.uFlags = kIconFlags;
  if (!CallShell(NIM_ADD)) return false;
  m_removed = false;
  return true;
}

bool CMyTrayIcon::RemoveIcon() {
  if (m_removed) return true;
  m_iconData.uFlags = 0;
  if (!CallShell(NIM_DELETE)) return false;
  m_removed = true;
  return true;
}

bool CMyTrayIcon::OnDestroy() {
  RemoveIcon();
  if (GetWnd()) {
    Log().LogT(L"[CTrayIcon::OnDestroy()][destory window]");
    Uninitialize();
  }
  return GetWnd() == nullptr;
}

// Exceptions are caught by the base's window procedure.
void CMyTrayIcon::OnRecvWndMsg(HWND wnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == kCallbackMessage) {
    if (lParam == WM_LBUTTONDBLCLK) {
      if (m_owner) m_owner->ShowAndActivate();
    } else if (lParam == WM_RBUTTONUP) {
      ::SetForegroundWindow(wnd);
      if (m_owner) m_owner->ShowTrayMenu();
    }
  } else if (m_taskbarCreatedMsg != 0 && msg == m_taskbarCreatedMsg) {
    AddIcon();  // the shell was restarted and forgot the icon
  }
}

void SetTrayMenuTexts(HMENU popup) {
  const struct {
    WORD command;
    const wchar_t* key;
  } items[] = {{kTrayCommandOpen, L"TXT_TRAY_OPEN"}, {kTrayCommandExit, L"TXT_TRAY_EXIT"}};
  for (const auto& item : items) {
    const std::wstring text = GetLanguageText(item.key);
    ::ModifyMenuW(popup, item.command, MF_BYCOMMAND | MF_STRING, item.command, text.c_str());
  }
}
