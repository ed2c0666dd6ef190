// CMyTrayIcon: the program's icon in the notification area while the main
// window exists. The shell's callbacks arrive at a hidden window of its own;
// a double-click brings the main window back, a right-click opens its menu.
// UI thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "app/vorn_wnd_msg_processor.h"
#include "ui/message_filter.h"

class MainWindow;

// Words the tray menu's two items (open, exit) in the UI language; the
// menu resource holds one fixed text for every language.
void SetTrayMenuTexts(HMENU popup);

class CMyTrayIcon : public VornWndMsgProcessor {
 public:
  // Private message the shell posts to the hidden window.
  static constexpr UINT kCallbackMessage = 0x46F;
  // The tooltip field holds 128 units; longer tips are cut to this length.
  static constexpr size_t kMaxTipLength = 126;

  // The shell call, replaceable so that a test can watch adds and removals.
  using ShellNotifyFn = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;

  explicit CMyTrayIcon(MainWindow* owner);
  ~CMyTrayIcon();

  // Fills the record and adds the icon. Call after CreateWnd(false).
  void Create(HICON icon);
  // true when the icon is now in the notification area.
  bool AddIcon();
  // true when the icon is now out of the notification area.
  bool RemoveIcon();
  // Removes the icon and destroys the hidden window; true when no hidden
  // window remains.
  bool OnDestroy();

  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Registers "TaskbarCreated" (the shell was restarted) and lets it through
  // the message filter to the hidden window, which an elevated process
  // otherwise never receives. Call after CreateWnd(false).
  void ListenForTaskbarCreated();
  // Id of the registered "TaskbarCreated" message.
  void SetTaskbarCreatedMessage(UINT message) { m_taskbarCreatedMsg = message; }
  UINT GetTaskbarCreatedMessage() const { return m_taskbarCreatedMsg; }
  MessageFilterCall GetTaskbarFilterCall() const { return m_taskbarFilterCall; }

  // Test seam: replaces the look-up of the message filter functions.
  void SetFilterLookupForTest(User32ProcLookup lookup) { m_filterLookup = std::move(lookup); }

  bool IsRemoved() const { return m_removed; }
  const std::wstring& GetTip() const { return m_tip; }
  const NOTIFYICONDATAW& GetIconData() const { return m_iconData; }

  // Test seam: replaces Shell_NotifyIconW; an empty function restores it.
  void SetShellNotifyForTest(ShellNotifyFn fn) { m_shellNotify = std::move(fn); }

  // The tooltip as the record holds it: at most kMaxTipLength units.
  static std::wstring CutTip(const std::wstring& tip);

 private:
  BOOL CallShell(DWORD message);

  MainWindow* m_owner;
  NOTIFYICONDATAW m_iconData;
  UINT m_taskbarCreatedMsg = 0;
  MessageFilterCall m_taskbarFilterCall = MessageFilterCall::kNone;
  User32ProcLookup m_filterLookup = LookUpUser32Proc;
  std::wstring m_tip;
  bool m_removed = true;
  ShellNotifyFn m_shellNotify;
};
