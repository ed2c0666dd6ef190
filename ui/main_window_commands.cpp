// MainWindow's commands: clicks, selection and text changes of the window's
// controls turned into calls of the controller and of its current stage, the
// install button's agreement check, the speed-limit dialog, the links and the
// log-out tips. UI thread only.
#include "ui/main_window.h"

#include <functional>
#include <memory>
#include <string>

#include "app/download_ui_state.h"
#include "app/mini_manager.h"
#include "app/pebrix_engine.h"
#include "app/stage_download_file.h"
#include "app/stage_select_dir.h"
#include "bus/comm_center.h"
#include "bus/tips_messages.h"
#include "common/cmdline.h"
#include "ui/speed_limit_text.h"
#include "ui/web_link.h"

namespace {

// What the speed edit shows when no limit is set.
const wchar_t kDefaultSpeedLimitText[] = L"4096";
// The confirm buttons let the delayed-quit thread close the window first.
constexpr DWORD kExitConfirmSleepMs = 1000;

// The current stage as the given class, when its type is the given one.
template <class Stage>
Stage* CurrentStageAs(MiniManager* owner, StageType type) {
  if (!owner || !owner->current_stage()) return nullptr;
  StageBase* stage = owner->current_stage();
  return stage->GetStageType() == type ? dynamic_cast<Stage*>(stage) : nullptr;
}

// The download stage when it has an engine and a running session.
StageDownloadFile* ActiveDownload(MiniManager* owner) {
  StageDownloadFile* stage = CurrentStageAs<StageDownloadFile>(owner, STAGE_DOWNLOAD_FILE);
  if (!stage || !stage->engine() || stage->session_id() <= 0) return nullptr;
  return stage;
}

bool IsSelected(const DuiLib::COptionUI* option) { return option && option->IsSelected(); }

// Clicks matched by the sender's name. Returns true when the click is done
// with; the others go on to the matches by reference.
bool HandleClickByName(MainWindow& window, const std::wstring& name) {
  MiniManager* owner = window.GetOwner();
  if (name == L"btn_exit_confirm" || name == L"btn_exit_confirm1") {
    if (owner) {
      owner->Quit();
      ::Sleep(kExitConfirmSleepMs);
    }
    return true;
  }
  if (name == L"btn_exit_cancel") {
    window.ShowExitInstallationTips(false);
    return true;
  }
  if (name == L"btn_stop") {
    // Cancelling removes the folder only when this run created it.
    if (owner) owner->keep_install_dir_ = false;
    window.ShowExitInstallationTips(true);
    return true;
  }
  if (name == L"btn_install") {
    window.StartInstall();
  } else if (name == L"btn_page_close1") {
    window.ShowOverwriteTips(false);
  } else if (name == L"ButtonUIReadThirdTx") {
    if (owner) OpenWebLink(owner->third_web_url_);
  }
  return false;
}

}  // namespace

void MainWindow::Notify(DuiLib::TNotifyUI& msg) {
  DuiLib::CControlUI* sender = msg.pSender;
  if (!sender) return;
  if (msg.sType == DuiLib::kNotifyClick) {
    if (HandleClickByName(*this, sender->GetName())) return;
    // The first control that is the sender acts.
    const std::pair<DuiLib::CControlUI*, std::function<void()>> clicks[] = {
        {m_pBtnClose,
         [this] {
           if (!m_owner) return;
           m_owner->keep_install_dir_ = true;
           m_owner->RequestClose();
         }},
        {m_pBtnMin, [this] { SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }},
        {m_pBtnSpeed, [this] { ShowSpeedLimitDialog(true); }},
        {m_pSSDlgClose, [this] { ShowSpeedLimitDialog(false); }},
        {m_pSSDlgCancel, [this] { ShowSpeedLimitDialog(false); }},
        {m_pSSDlgOK,
         [this] {
           int32_t limit = 0;
           if (ReadSpeedLimit(limit) && m_owner) {
             m_owner->limit_speed_ = limit;
             m_owner->SetDownloadSpeedLimit(limit);
           }
           ShowSpeedLimitDialog(false);
         }},
        {m_pBtnLogin, [] {}},
        {m_pBtnLogout, [this] { RequestLogoutTips(); }},
        {m_pBtnStartGame,
         [this] {
           if (m_owner) m_owner->OnClickStartGameBtn();
         }},
        {m_pBtnSetting,
         [this] {
           if (auto* stage = CurrentStageAs<StageSelectDir>(m_owner, STAGE_SELECT_DIR)) {
             stage->UpdatePathState(true);
           }
         }},
        {m_pBtnSettingBack, [this] { CloseAdvanceSetting(); }},
        {m_pBtnRestart,
         [this] {
           ShowStopButton(true);
           if (m_owner) m_owner->OnClickRestartBtn();
         }},
        {m_pBtnPause,
         [this] {
           if (StageDownloadFile* stage = ActiveDownload(m_owner)) {
             stage->engine()->PauseSession(stage->session_id());
             stage->SetDownloadState(kUiPaused);
           }
         }},
        {m_pBtnResume, [this] { ResumeDownload(); }},
        {m_pBtnReadTx,
         [this] {
           if (m_owner) OpenWebLink(m_owner->user_web_url_);
         }},
        {m_pBtnReadGamePrivacy,
         [this] {
           if (m_owner) OpenWebLink(m_owner->game_web_url_);
         }},
        {m_pBtnReadChildPrivacy,
         [this] {
           if (m_owner) OpenWebLink(m_owner->child_web_url_);
         }},
        {m_pBtnCancel,
         [this] {
           m_log.LogT(L"[ExitTips] cancel");
           ShowExitInstallationTips(false);
         }},
        {m_pBtnInstallClose,
         [this] {
           m_log.LogT(L"[ExitTips] cancel");
           ShowExitInstallationTips(false);
         }},
        {m_pBtnSure,
         [this] {
           m_log.LogT(L"[ExitTips] stop the installation.");
           if (!m_owner) return;
           m_owner->OnUserExit();
           ShowExitInstallationTips(false);
         }},
        {m_pBtnBrowse,
         [this] {
           if (auto* stage = CurrentStageAs<StageSelectDir>(m_owner, STAGE_SELECT_DIR)) {
             stage->BrowseForFolder(m_hWnd);
           }
         }},
        {m_pBtnLink,
         [this] {
           if (m_owner) OpenWebLink(m_owner->bg_link_);
         }},
    };
    for (const auto& click : clicks) {
      if (click.first && click.first == sender) {
        click.second();
        return;
      }
    }
    return;
  }

  if (msg.sType == DuiLib::kNotifySelectChanged) {
    if (sender == m_pCheckReadTx && m_pCheckReadTx) {
      const bool needTick = m_owner && m_owner->need_read_tx_;
      if (!needTick) return;
      if (m_pCheckReadTx->IsSelected()) {
        ShowAgreementError(false);
        // The folder check may have waited for the agreement.
        if (!m_diskStateShown) m_owner->OnRepoInfoUpdate();
      } else {
        ShowAgreementError(true);
      }
    } else if (sender == m_pSSDlgOptNoLimit && IsSelected(m_pSSDlgOptNoLimit)) {
      SetSpeedLimitMode(false);
    } else if (sender == m_pSSDlgOptLimit && IsSelected(m_pSSDlgOptLimit)) {
      SetSpeedLimitMode(true);
    }
    return;
  }

  if (msg.sType == DuiLib::kNotifyTextChanged && sender == m_pSSDlgSpeedEdit && m_pSSDlgSpeedEdit) {
    std::wstring normalized;
    // Setting the text raises another "textchanged", which changes nothing.
    if (NormalizeSpeedLimitText(m_pSSDlgSpeedEdit->GetText(), normalized)) {
      m_pSSDlgSpeedEdit->SetText(normalized);
    }
  }
}

bool MainWindow::CheckInstallOptions() {
  // A silent run has nobody to tick the box: the agreement counts as accepted.
  const bool needTick = m_owner && m_owner->need_read_tx_ && !IsSilentInstall();
  if (m_pCheckReadTx && !m_pCheckReadTx->IsSelected() && needTick) {
    ShowAgreementError(true);
    return false;
  }
  ShowAgreementError(false);
  if (m_owner && m_pGameAtRun) m_owner->game_auto_run_ = m_pGameAtRun->IsSelected();
  if (m_owner && m_pUserInstallPara) {
    if (m_pUserInstallPara->IsSelected()) {
      m_owner->ReadUserInstallPara();
    } else {
      m_owner->user_install_para_.clear();
    }
  }
  return true;
}

void MainWindow::StartInstall() {
  if (CheckInstallOptions() && m_owner) m_owner->ConfirmInstallDir();
}

void MainWindow::ResumeDownload() {
  if (StageDownloadFile* stage = ActiveDownload(m_owner)) {
    stage->engine()->ResumeSession(stage->session_id());
    stage->SetDownloadState(kUiDownloading);
  }
}

void MainWindow::RequestLogoutTips() { invoke_service(std::make_shared<i_service_show_logout_tips>()); }

void MainWindow::ShowSpeedLimitDialog(bool show) {
  if (show) InitSpeedLimitDialog();
  if (!m_pSetSpeedDlg || m_pSetSpeedDlg->IsVisible() == show) return;
  m_pSetSpeedDlg->SetVisible(show);
  ShowMask(show);
}

void MainWindow::InitSpeedLimitDialog() {
  const int32_t limit = m_owner ? m_owner->limit_speed_ : 0;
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
