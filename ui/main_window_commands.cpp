// MainWindow's commands: clicks, selection and text changes of the window's
// controls turned into the controller's commands (which reach the current
// stage), the install button's agreement check, the speed-limit dialog, the
// links and the log-out tips. UI thread only.
#include "ui/main_window.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/window_owner.h"
#include "bus/comm_center.h"
#include "bus/tips_messages.h"
#include "common/cmdline.h"
#include "ui/speed_limit_text.h"
#include "ui/web_link.h"

namespace {

// What the speed edit shows when no limit is set.
const wchar_t kDefaultSpeedLimitText[] = L"4096";

bool IsSelected(const DuiLib::COptionUI* option) { return option && option->IsSelected(); }

// Opens one of the owner's links as it holds it at the time of the click,
// through the owner's gate: nothing opens once the quit has started.
void OpenOwnerLink(WindowOwner* owner, const std::wstring& (WindowOwner::*link)() const) {
  if (owner) owner->RunWindowCommand(L"OpenLink", [owner, link] { OpenWebLink((owner->*link)()); });
}

}  // namespace

void MainWindow::Notify(DuiLib::TNotifyUI& msg) {
  if (!msg.pSender) return;
  const auto command = m_commands.find(CommandKey(msg.pSender, msg.sType));
  if (command != m_commands.end()) command->second();
}

void MainWindow::AddCommand(DuiLib::CControlUI* control, const wchar_t* type, std::function<void()> command) {
  // A control the skin lacks has no command; a second command for the same
  // control and type never replaces the first.
  if (control) m_commands.emplace(CommandKey(control, type), std::move(command));
}

void MainWindow::BuildCommands() {
  m_commands.clear();
  AddCaptionCommands();
  AddFolderCommands();
  AddDownloadCommands();
  AddExitCommands();
  AddSpeedDialogCommands();
  AddLinkCommands();
}

void MainWindow::AddCaptionCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pBtnClose, kNotifyClick, [this] { OnCloseClicked(); });
  AddCommand(m_pBtnMin, kNotifyClick, [this] { SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); });
  AddCommand(m_pBtnSpeed, kNotifyClick, [this] { ShowSpeedLimitDialog(true); });
  // The login button has no command: this program hosts no login window.
  AddCommand(m_pBtnLogout, kNotifyClick, [this] { RequestLogoutTips(); });
}

void MainWindow::AddFolderCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pCheckReadTx, DuiLib::kNotifySelectChanged, [this] { OnAgreementTickChanged(); });
  AddCommand(m_pBtnInstall, kNotifyClick, [this] { StartInstall(); });
  AddCommand(Find(L"btn_page_close1"), kNotifyClick, [this] { ShowOverwriteTips(false); });
  AddCommand(m_pBtnSetting, kNotifyClick, [this] {
    if (m_owner) m_owner->ShowInstallDirSetting();
  });
  AddCommand(m_pBtnSettingBack, kNotifyClick, [this] { CloseAdvanceSetting(); });
  AddCommand(m_pBtnBrowse, kNotifyClick, [this] {
    if (m_owner) m_owner->BrowseForInstallDir(m_hWnd);
  });
}

void MainWindow::AddDownloadCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pBtnPause, kNotifyClick, [this] { PauseDownload(); });
  AddCommand(m_pBtnResume, kNotifyClick, [this] { ResumeDownload(); });
  AddCommand(m_pBtnRestart, kNotifyClick, [this] {
    ShowStopButton(true);
    if (m_owner) m_owner->OnClickRestartBtn();
  });
  AddCommand(m_pBtnStartGame, kNotifyClick, [this] {
    if (m_owner) m_owner->OnClickStartGameBtn();
  });
}

void MainWindow::AddExitCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pBtnStop, kNotifyClick, [this] { OnStopClicked(); });
  AddCommand(Find(L"btn_exit_confirm"), kNotifyClick, [this] { OnExitConfirmed(); });
  AddCommand(Find(L"btn_exit_confirm1"), kNotifyClick, [this] { OnExitConfirmed(); });
  const auto cancelExit = [this] {
    m_log.LogT(L"[ExitTips] cancel");
    ShowExitInstallationTips(false);
    if (m_owner) m_owner->OnExitQuestionDeclined();
  };
  AddCommand(Find(L"btn_exit_cancel"), kNotifyClick, cancelExit);
  AddCommand(m_pBtnCancel, kNotifyClick, cancelExit);
  AddCommand(m_pBtnInstallClose, kNotifyClick, cancelExit);
  AddCommand(m_pBtnSure, kNotifyClick, [this] {
    m_log.LogT(L"[ExitTips] stop the installation.");
    if (!m_owner) return;
    m_owner->OnUserExit();
    ShowExitInstallationTips(false);
  });
}

void MainWindow::AddSpeedDialogCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pSSDlgClose, kNotifyClick, [this] { ShowSpeedLimitDialog(false); });
  AddCommand(m_pSSDlgCancel, kNotifyClick, [this] { ShowSpeedLimitDialog(false); });
  AddCommand(m_pSSDlgOK, kNotifyClick, [this] { OnSpeedLimitConfirmed(); });
  // Only a selection counts; the unselection of the other option is ignored.
  AddCommand(m_pSSDlgOptNoLimit, DuiLib::kNotifySelectChanged, [this] {
    if (IsSelected(m_pSSDlgOptNoLimit)) SetSpeedLimitMode(false);
  });
  AddCommand(m_pSSDlgOptLimit, DuiLib::kNotifySelectChanged, [this] {
    if (IsSelected(m_pSSDlgOptLimit)) SetSpeedLimitMode(true);
  });
  AddCommand(m_pSSDlgSpeedEdit, DuiLib::kNotifyTextChanged, [this] { OnSpeedLimitTextChanged(); });
}

void MainWindow::AddLinkCommands() {
  using DuiLib::kNotifyClick;
  AddCommand(m_pBtnReadTx, kNotifyClick, [this] { OpenOwnerLink(m_owner, &WindowOwner::user_web_url); });
  AddCommand(m_pBtnReadGamePrivacy, kNotifyClick,
             [this] { OpenOwnerLink(m_owner, &WindowOwner::game_web_url); });
  AddCommand(m_pBtnReadChildPrivacy, kNotifyClick,
             [this] { OpenOwnerLink(m_owner, &WindowOwner::child_web_url); });
  AddCommand(Find(L"ButtonUIReadThirdTx"), kNotifyClick,
             [this] { OpenOwnerLink(m_owner, &WindowOwner::third_web_url); });
  AddCommand(m_pBtnLink, kNotifyClick, [this] { OpenOwnerLink(m_owner, &WindowOwner::bg_link); });
}

void MainWindow::OnCloseClicked() {
  if (!m_owner) return;
  m_owner->KeepInstallDirOnExit();
  m_owner->RequestClose();
}

void MainWindow::OnCloseFromOutside() {
  if (!m_owner || m_owner->quit_started()) return;
  // The exit question already open keeps its words and what its answer
  // does: a close from outside must not turn the stop button's cancel into
  // a close that keeps the folder. It only brings the question back in view.
  if (m_pExitInstallContainer && m_pExitInstallContainer->IsVisible()) {
    ShowExitInstallationTips(true);
    return;
  }
  OnCloseClicked();
}

void MainWindow::OnStopClicked() {
  // Cancelling removes the folder only when this run created it.
  if (m_owner) m_owner->CancelInstallOnExit();
  ShowExitInstallationTips(true);
}

void MainWindow::OnExitConfirmed() {
  if (!m_owner) return;
  m_owner->Quit();
  // Lets the delayed-quit thread close the window first.
  ::Sleep(m_owner->quit_delay_ms());
}

void MainWindow::OnAgreementTickChanged() {
  if (!m_owner || !m_owner->need_read_tx()) return;
  if (m_pCheckReadTx->IsSelected()) {
    ShowAgreementError(false);
    // The folder check may have waited for the agreement.
    if (!m_diskStateShown) m_owner->OnRepoInfoUpdate();
  } else {
    ShowAgreementError(true);
  }
}

void MainWindow::OnSpeedLimitConfirmed() {
  int32_t limit = 0;
  if (ReadSpeedLimit(limit) && m_owner) m_owner->ChangeSpeedLimit(limit);
  ShowSpeedLimitDialog(false);
}

void MainWindow::OnSpeedLimitTextChanged() {
  std::wstring normalized;
  // Setting the text raises another "textchanged", which changes nothing.
  if (NormalizeSpeedLimitText(m_pSSDlgSpeedEdit->GetText(), normalized)) {
    m_pSSDlgSpeedEdit->SetText(normalized);
  }
}

bool MainWindow::CheckInstallOptions() {
  // A silent run has nobody to tick the box: the agreement counts as accepted.
  const bool needTick = m_owner && m_owner->need_read_tx() && !IsSilentInstall();
  if (m_pCheckReadTx && !m_pCheckReadTx->IsSelected() && needTick) {
    ShowAgreementError(true);
    return false;
  }
  ShowAgreementError(false);
  if (m_owner && m_pGameAtRun) m_owner->SetGameAutoRun(m_pGameAtRun->IsSelected());
  if (m_owner && m_pUserInstallPara) {
    if (m_pUserInstallPara->IsSelected()) {
      m_owner->ReadUserInstallPara();
    } else {
      m_owner->ClearUserInstallPara();
    }
  }
  return true;
}

void MainWindow::StartInstall() {
  if (CheckInstallOptions() && m_owner) m_owner->ConfirmInstallDir();
}

void MainWindow::PauseDownload() {
  if (m_owner) m_owner->PauseDownload();
}

void MainWindow::ResumeDownload() {
  if (m_owner) m_owner->ResumeDownload();
}

void MainWindow::RequestLogoutTips() { invoke_service(std::make_shared<i_service_show_logout_tips>()); }

void MainWindow::ShowSpeedLimitDialog(bool show) {
  if (show) InitSpeedLimitDialog();
  if (!m_pSetSpeedDlg || m_pSetSpeedDlg->IsVisible() == show) return;
  m_pSetSpeedDlg->SetVisible(show);
  ShowMask(show);
}

void MainWindow::InitSpeedLimitDialog() {
  const int32_t limit = m_owner ? m_owner->limit_speed() : 0;
  SetSpeedLimitMode(limit > 0);
  if (m_pSSDlgSpeedEdit) {
    m_pSSDlgSpeedEdit->SetText(limit > 0 ? std::to_wstring(limit) : kDefaultSpeedLimitText);
  }
}

void MainWindow::SetSpeedLimitMode(bool limited) {
  if (m_pSSDlgOptNoLimit && m_pSSDlgOptNoLimit->IsSelected() == limited) {
    m_pSSDlgOptNoLimit->Selected(!limited);
  }
  if (m_pSSDlgOptLimit && m_pSSDlgOptLimit->IsSelected() != limited) {
    m_pSSDlgOptLimit->Selected(limited);
  }
  if (m_pSSDlgSpeedEdit) m_pSSDlgSpeedEdit->SetEnabled(limited);
}

bool MainWindow::ReadSpeedLimit(int32_t& limit) {
  if (IsSelected(m_pSSDlgOptNoLimit)) {
    limit = 0;
    return true;
  }
  if (!IsSelected(m_pSSDlgOptLimit) || !m_pSSDlgSpeedEdit) return false;
  const std::wstring text = m_pSSDlgSpeedEdit->GetText();
  if (text.empty()) return false;
  limit = SpeedLimitTextValue(text);
  return true;
}
