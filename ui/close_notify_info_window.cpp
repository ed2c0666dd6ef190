// The close-confirmation window. UI thread only.
#include "ui/close_notify_info_window.h"

#include "ui/skinned_window.h"
#include "ui/speed_limit_text.h"
#include "ui/window_scale.h"

namespace {

const wchar_t kSkinFile[] = L"UISkinCloseInfo.xml";
// The limit used whenever the typed text gives no positive number.
constexpr int32_t kFallbackSpeedLimit = 10;

}  // namespace

// Keeps the value that SpeedLimitTextValue reads only when it is above 0, so 25 stays 25 while 0
// or a negative result becomes 10.
int32_t SpeedLimitOfText(const std::wstring& text) {
  const int32_t limit = SpeedLimitTextValue(text);
  return limit > 0 ? limit : kFallbackSpeedLimit;
}

CloseNotifyInfoWindow::CloseNotifyInfoWindow(CloseNotifyOwner* owner) : m_owner(owner) {}

CloseNotifyInfoWindow::~CloseNotifyInfoWindow() {
  // Destroys the window only while the handle still names a live window, so an object whose window
  // was never created, or is already gone, skips the call.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

LPCTSTR CloseNotifyInfoWindow::GetWindowClassName() const { return L"CloseNotifyInfoWindow"; }

LPCTSTR CloseNotifyInfoWindow::GetSuperClassName() const { return nullptr; }

UINT CloseNotifyInfoWindow::GetClassStyle() const { return CS_HREDRAW | CS_VREDRAW; }

// Does nothing, so the end of the window leaves this object alive for its holder.
void CloseNotifyInfoWindow::OnFinalMessage(HWND) {}

LRESULT CloseNotifyInfoWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      return 0;
    default:
      break;
  }
  LRESULT result = 0;
  if (HandleSkinnedWindowMessage(msg, wParam, lParam, m_hWnd, m_pm, result)) return result;
  return DuiLib::CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT CloseNotifyInfoWindow::OnCreate() {
  LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  // Dropping WS_EX_APPWINDOW and adding WS_EX_TOOLWINDOW keeps the window off the taskbar.
  exStyle = (exStyle & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, exStyle);
  m_pm.Init(m_hWnd);
  ApplyWindowScale(m_pm, m_hWnd);
  DuiLib::CDialogBuilder builder;
  m_pm.AttachDialog(builder.Create(kSkinFile, nullptr, &m_pm));
  // Registering as a notifier is what routes the skin's clicks to Notify.
  m_pm.AddNotifier(this);
  return InitControls();
}

LRESULT CloseNotifyInfoWindow::InitControls() {
  // Each control is found by its skin name; a missing one stays null, and every use below checks
  // for null.
  m_sure = DuiLib::FindControlAs<DuiLib::CButtonUI>(m_pm, L"ButtonUISure");
  m_cancel = DuiLib::FindControlAs<DuiLib::CButtonUI>(m_pm, L"ButtonUICancel");
  m_speedEdit = DuiLib::FindControlAs<DuiLib::CEditUI>(m_pm, L"EditUISpeed");
  m_speedOption = DuiLib::FindControlAs<DuiLib::COptionUI>(m_pm, L"OptionUISpeed");
  m_exitOption = DuiLib::FindControlAs<DuiLib::COptionUI>(m_pm, L"OptionUI1");
  m_launchOption = DuiLib::FindControlAs<DuiLib::COptionUI>(m_pm, L"OptionUIOnLaunch");
  m_close = DuiLib::FindControlAs<DuiLib::CButtonUI>(m_pm, L"ButtonClose");
  m_min = DuiLib::FindControlAs<DuiLib::CButtonUI>(m_pm, L"ButtonMin");
  return 0;
}

void CloseNotifyInfoWindow::Notify(DuiLib::TNotifyUI& msg) {
  // The close button acts like cancel and goes back to the main window.
  if (msg.sType != DuiLib::kNotifyClick || msg.pSender == nullptr) return;
  if (msg.pSender == m_cancel || msg.pSender == m_close) {
    BackToMainWindow();
  } else if (msg.pSender == m_sure) {
    OnSure();
  } else if (msg.pSender == m_min) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
}

void CloseNotifyInfoWindow::BackToMainWindow() {
  ShowWindow(false);
  if (m_owner != nullptr) m_owner->ShowAndActivateMainWindow();
}

void CloseNotifyInfoWindow::OnSure() {
  if (m_owner == nullptr) return;
  // SetAutoRun(true) removes the Run value; it is passed only when the options apply and the
  // launch option is selected, so in every other case the value is written.
  const bool removeAutoRun = m_downloadOptions && m_launchOption != nullptr && m_launchOption->IsSelected();
  m_owner->SetAutoRun(removeAutoRun);
  bool leave = true;
  // Without the options, or with the exit option hidden, the choice stays to exit.
  if (m_downloadOptions && m_exitOption != nullptr && m_exitOption->IsVisible()) {
    leave = m_exitOption->IsSelected();
  }
  if (leave) {
    ShowWindow(false);
    m_owner->OnUserExit();
    return;
  }
  // An unchosen speed option gives an empty text, which SpeedLimitOfText still turns into a
  // number, so a limit is set whenever the user stays.
  m_owner->SetDownloadSpeedLimit(SpeedLimitOfText(GetSpeedLimitText()));
  ShowWindow(false);
  m_owner->ShowMainWindow();
}

std::wstring CloseNotifyInfoWindow::GetSpeedLimitText() const {
  // The edit's text counts only when the options apply and the speed option is selected.
  if (m_downloadOptions && m_speedOption != nullptr && m_speedOption->IsSelected() &&
      m_speedEdit != nullptr) {
    return m_speedEdit->GetText();
  }
  return std::wstring();
}
