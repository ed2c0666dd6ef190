// MainWindow's display operations: texts and numbers of the installing view,
// the download panel by state, the views and buttons, errors, the disk panel
// and the install size. UI thread.
#include <shlwapi.h>

#include <cmath>

#include "app/download_ui_state.h"
#include "app/window_owner.h"
#include "app/ui_language.h"
#include "bus/repo_messages.h"
#include "common/text_convert.h"
#include "ui/display_text.h"
#include "ui/main_window.h"
#include "ui/window_front.h"

namespace {

constexpr double kGiB = 1073741824.0;
constexpr int kMinNeedBarWidth = 3;

using DuiLib::SetControlVisible;

void SetTextAndTip(DuiLib::CControlUI* control, const std::wstring& text) {
  if (!control) return;
  control->SetText(text);
  control->SetToolTip(text);
}

// A bar's width in pixels for a figure computed in double: cut toward zero
// and kept within 0 and room (NaN and negatives give 0).
int BarWidth(double width, int room) {
  if (room <= 0 || !(width > 0)) return 0;
  return width >= room ? room : static_cast<int>(width);
}

}  // namespace

// ---- Texts and numbers of the installing view ----

void MainWindow::SetInfoText(const std::wstring& text) {
  if (m_created && m_pTextInfo) m_pTextInfo->SetText(text);
}

void MainWindow::SetPercentText(const std::wstring& text) {
  if (m_created && m_pTextPercent) m_pTextPercent->SetText(text + L"%");
}

void MainWindow::SetSpeedText(double speed) {
  if (!m_created || speed == 0.0) return;
  if (m_pTextSpeed) m_pTextSpeed->SetText(FormatSpeedText(speed));
}

void MainWindow::SetProgress(uint32_t percent) {
  if (!m_created || !m_pProgress) return;
  const uint32_t minimum = static_cast<uint32_t>(m_pProgress->GetMinValue());
  const uint32_t maximum = static_cast<uint32_t>(m_pProgress->GetMaxValue());
  m_pProgress->SetValue(static_cast<int>(minimum + (maximum - minimum) * percent / 100));
  if (!m_pCtnSlider) return;
  const DuiLib::CDPI* dpi = m_pm.GetDPIObj();
  RECT bar = m_pProgress->GetRelativePos();
  if (bar.right <= bar.left && m_pProgress->IsVisible()) {
    // The panel was shown after the last layout: the bar has no width until
    // the window is laid out, and the marker would stay at its start.
    m_pm.UpdateLayout();
    bar = m_pProgress->GetRelativePos();
  }
  const uint32_t width = static_cast<uint32_t>(bar.right - bar.left);
  const int offset = dpi->ScaleBack(static_cast<int>(width * percent / 100));
  RECT padding = dpi->ScaleBack(m_pCtnSlider->GetPadding());
  padding.left = offset;
  m_pCtnSlider->SetPadding(padding);
}

void MainWindow::SetTimeLeft(int32_t seconds) {
  if (!m_created || seconds == 0) return;
  if (m_pTextLeft) m_pTextLeft->SetText(FormatTimeLeftText(seconds));
}

void MainWindow::UpdateDownloadSize(double finished, double total) {
  if (m_pTextDownloadSize) {
    m_pTextDownloadSize->SetText(FormatSize(finished) + L"/" + FormatSize(total));
  }
  m_log.LogT(L"[MainWindow::UpdateDownloadSize()] finished: %lf, total: %lf", finished, total);
}

void MainWindow::ShowInstallFailText(const std::wstring& text) {
  if (!m_pTextInstallFail) return;
  m_pTextInstallFail->SetAutoCalcHeight(true);
  SetTextAndTip(m_pTextInstallFail, text);
}

void MainWindow::SetInstallPathText(const std::wstring& text) {
  if (m_created) SetTextAndTip(m_pTxtInstallPath, text);
}

// ---- The download panel ----

void MainWindow::ShowDownloadState(DownloadUiState state, const std::wstring& infoText) {
  switch (state) {
    case kUiIdle:
    case kUiFinished:
      SetPauseResumeButtons(false, true);
      break;
    case kUiInitializing:
      SetInfoText(infoText);
      SetPauseResumeButtons(true, true);
      // No figures before the session downloads: after a failed try the
      // last speed and time left no longer hold.
      ShowSpeedLayout(false, false);
      SetControlVisible(m_pTextLeft, false);
      break;
    case kUiDownloading:
      ShowStopButton(true);
      SetInfoText(infoText);
      SetPauseResumeButtons(true, true);
      SetControlVisible(Find(L"text_percent_sym"), true);
      SetControlVisible(m_pTextPercent, true);
      ShowSpeedLayout(true, false);
      SetControlVisible(m_pTextLeft, true);
      break;
    case kUiPaused:
      ShowStopButton(true);
      SetPauseResumeButtons(true, false);
      ShowSpeedLayout(false, false);
      SetControlVisible(m_pTextLeft, false);
      SetInfoText(infoText);
      break;
    case kUiInstalling:
      SetControlVisible(m_pTextLeft, false);
      SetPauseResumeButtons(false, true);
      ShowSpeedLayout(false, true);
      ShowStopButton(false);
      break;
    default:
      break;
  }
}

void MainWindow::ShowProgressFigures(const std::wstring& infoText, const ProgressFigures& figures) {
  SetInfoText(infoText);
  SetPercentText(figures.percent_text);
  SetSpeedText(figures.speed);
  SetProgress(figures.bar);
  SetTimeLeft(figures.time_left);
  UpdateDownloadSize(figures.finished, figures.total);
}

void MainWindow::ShowStalledProgress(uint32_t bar) {
  // A speed and a time left of 0 keep the last texts; the bar still moves.
  SetSpeedText(0);
  SetProgress(bar);
  SetTimeLeft(0);
}

void MainWindow::ShowInstallStep(const std::wstring& infoText, const std::wstring& percentText,
                                 double totalBytes) {
  SetControlVisible(m_pInstallingLayout, true);
  SetInfoText(infoText);
  SetPercentText(percentText);
  UpdateDownloadSize(totalBytes, totalBytes);
}

std::wstring MainWindow::SizeMessageText(SizeMessage message, uint64_t bytes) const {
  return FormatSizeMessage(message, bytes);
}

// ---- Views and buttons ----

void MainWindow::ShowBottomLayout(bool show) { SetControlVisible(m_pBottomLayout, show); }

void MainWindow::EnableInstallButton(bool enable) {
  if (m_pBtnInstall) m_pBtnInstall->SetEnabled(enable);
}

void MainWindow::ShowInstallPathLayout(bool show) {
  UpdateMask(show ? 1 : 0);
  SetControlVisible(m_pOperationBtn, show);
  SetControlVisible(m_pBtnInstall, show);
  SetControlVisible(m_pErrorPromptLayout, false);
  SetControlVisible(m_pInstallFailLayout, false);
  SetControlVisible(m_pInstallPathLayout, show);
}

void MainWindow::SwitchToInstalling() {
  UpdateMask(0);
  SetControlVisible(m_pErrorPromptLayout, false);
  SetControlVisible(m_pInstallPathLayout, false);
  SetControlVisible(m_pInstallingLayout, true);
  ShowSettingButton(true);
}

void MainWindow::CloseAdvanceSetting() {
  UpdateMask(1);
  SetControlVisible(m_pErrorPromptLayout, false);
  SetControlVisible(m_pInstallPathLayout, false);
  SetControlVisible(m_pAdvanceSettingLayout, false);
  ShowSettingButton(true);
}

void MainWindow::ShowSettingButton(bool show) {
  SetControlVisible(m_pBtnSetting, show);
  SetControlVisible(m_pBtnSettingBack, false);
}

void MainWindow::ShowInstallingLayout() {
  SetControlVisible(m_pInstallingCenterPlaceholder, true);
  SetControlVisible(m_pBottomInstallStateLayout, true);
  SetControlVisible(m_pInstallingLayout, true);
  SetControlVisible(m_pProgressLayout, true);
  SetControlVisible(m_pProgress, true);
  SetControlVisible(m_pInstallFailLayout, false);
  SetControlVisible(m_pBtnRestart, false);
  ShowOverwriteTips(false);
}

void MainWindow::HideInstallingLayout() {
  SetControlVisible(m_pInstallingLayout, false);
  if (m_created) SetControlVisible(m_pBottomInstallStateLayout, false);
}

void MainWindow::ShowInstallFailLayout() {
  SetControlVisible(m_pInstallingCenterPlaceholder, true);
  SetControlVisible(m_pInstallPathLayout, false);
  SetControlVisible(m_pInstallingLayout, false);
  SetControlVisible(m_pInstallFailLayout, true);
  SetControlVisible(m_pBtnRestart, true);
}

void MainWindow::ShowStartGameBtn(bool show, bool enable) {
  SetControlVisible(m_pInstallCompleteLayout, show);
  if (!m_created || !m_pBtnStartGame) return;
  m_log.LogT(L"[MainWindow::ShowStartGameBtn()] show: %d, enable: %d", show ? 1 : 0, enable ? 1 : 0);
  m_pBtnStartGame->SetVisible(show);
  m_pBtnStartGame->SetEnabled(enable);
}

void MainWindow::SetPauseResumeButtons(bool show, bool running) {
  SetControlVisible(m_pBtnPause, show && running);
  SetControlVisible(m_pBtnResume, show && !running);
}

void MainWindow::ShowSpeedLayout(bool show, bool hideDetails) {
  // The install step keeps the row and hides its speed and size; a download
  // that runs again after it (a retry) shows them again.
  SetControlVisible(m_pLayoutSpeed, show || hideDetails);
  SetControlVisible(m_pCtnSpeed, !hideDetails);
  SetControlVisible(m_pTextSpeed, !hideDetails);
  SetControlVisible(m_pTextDownloadSize, !hideDetails);
}

void MainWindow::ShowStopButton(bool show) { SetControlVisible(m_pBtnStop, show); }

void MainWindow::ShowOverwriteTips(bool show) { SetControlVisible(m_pPageOverwriteTips, show); }

void MainWindow::ShowDiskState(bool show) {
  m_diskStateShown = show;
  SetControlVisible(m_pDiskState, show);
}

void MainWindow::SetDiskStateIcon(int state) {
  SetControlVisible(m_pDiskIconSpace, state == kDiskStateSpace);
  SetControlVisible(m_pDiskIconWarning, state == kDiskStateWarning);
  SetControlVisible(m_pDiskIconWait, state == kDiskStateWait);
}

void MainWindow::ShowExitInstallationTips(bool show) {
  m_log.LogT(L"[ShowExitInstallationTips] bShow: %d", show ? 1 : 0);
  // Asked from behind another window (a close from outside, the tray's
  // exit), the question comes to the front with the window, as the tray's
  // Open brings it.
  if (show && m_created) BringWindowToFront(m_hWnd);
  if (!m_pExitInstallContainer || m_pExitInstallContainer->IsVisible() == show) return;
  if (show) SetExitQuestionText();
  m_pExitInstallContainer->SetVisible(show);
  ShowMask(show);
}

bool MainWindow::ExitQuestionOpen() const {
  return m_pExitInstallContainer && m_pExitInstallContainer->IsVisible();
}

void MainWindow::RewordExitQuestion() {
  if (ExitQuestionOpen()) SetExitQuestionText();
}

void MainWindow::SetExitQuestionText() {
  const bool removing = m_owner && m_owner->WillRemoveInstallDir();
  // Nothing downloads any more during the install step: a quit there only
  // leaves the game unstarted.
  const bool installing = !removing && m_owner && m_owner->IsInstalling();
  const wchar_t* question = removing     ? L"TIPS_CANCEL_DOWNLOAD"
                            : installing ? L"TIPS_CLOSE_INSTALLING"
                                         : L"TIPS_CLOSE_DOWNLOAD";
  if (m_pTxtCancelTips) m_pTxtCancelTips->SetText(GetLanguageText(question));
  if (m_pBtnCancel)
    m_pBtnCancel->SetText(GetLanguageText(installing ? L"TXT_CANCEL" : L"TXT_CONTINUE_DOWNLOAD"));
}

void MainWindow::ShowAndActivate() {
  if (!m_created) return;
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  BringWindowToFront(m_hWnd);
}

// ---- Errors and panels ----

void MainWindow::ShowErrorInfo(bool isError, const std::wstring& text) {
  if (!m_created) return;
  if (isError) SetControlVisible(m_pTextUserProError, false);
  if (m_pTextErrorInfo && !isError) m_pTextErrorInfo->SetText(L"");
  // The reason has a row of its own: a refused folder hides the disk state,
  // and the reason stays in view until a folder is accepted.
  SetControlVisible(m_pTextErrorInfo, isError);
  SetControlVisible(m_pErrorPromptLayout, isError);
  SetDiskStateIcon(isError ? kDiskStateWarning : kDiskStateSpace);
  DuiLib::CLabelUI* target = isError ? m_pTextErrorInfo : m_pTextPkgSizeInfo;
  if (!text.empty() && target) {
    target->SetVisible(true);
    SetTextAndTip(target, text);
  }
  if (m_pTextUserProError && m_pTextUserProError->IsVisible()) RestartAgreementTimer();
}

void MainWindow::ShowAgreementError(bool show) {
  // Beside a refused folder's reason, which stays: the two have rows of their own.
  SetControlVisible(m_pTextUserProError, show);
  if (m_pTextUserProError && show) RestartAgreementTimer();
}

void MainWindow::UpdateDiskUsage(double total, double free, double needed) {
  if (m_pDiskUsage && !m_pDiskUsage->IsVisible()) m_pDiskUsage->SetVisible(true);
  if (m_pTxtTotalSize) m_pTxtTotalSize->SetText(FormatLanguageText(L"TXT_DISK_TOTAL_SIZE", total));
  if (m_pTxtDiskUsed) {
    m_pTxtDiskUsed->SetText(FormatLanguageText(L"TXT_DISK_USED_SIZE", total - free));
  }
  if (m_pTxtDiskFree) {
    m_pTxtDiskFree->SetText(FormatLanguageText(L"TXT_DISK_FREE_SIZE", FormatSize(free * kGiB).c_str()));
  }
  if (!m_pDiskUsedBar || !m_pNeedSizeBar) return;
  DuiLib::CControlUI* barParent = m_pNeedSizeBar->GetParent();
  if (!barParent) return;
  const int fullWidth = m_pm.GetDPIObj()->ScaleBack(barParent->GetFixedWidth());
  // A drive of unknown size shows empty bars rather than dividing by zero.
  const bool known = total > 0 && std::isfinite(total);
  int used = known ? BarWidth((total - free) * fullWidth / total, fullWidth) : 0;
  // The need bar lies beside the used one: together they stay inside the
  // bar, the need bar keeping its minimum even on a full drive.
  int need = known ? BarWidth(fullWidth * needed / total, fullWidth - used) : 0;
  if (need == 0) need = kMinNeedBarWidth;
  if (used + need > fullWidth) used = fullWidth - need > 0 ? fullWidth - need : 0;
  m_pDiskUsedBar->SetVisible(used != 0);
  m_pNeedSizeBar->SetVisible(true);
  m_pDiskUsedBar->SetFixedWidth(used);
  m_pNeedSizeBar->SetFixedWidth(need);
}

void MainWindow::OnRepoInfoUpdate(const std::shared_ptr<i_broadcast_repo_info_update>& msg) {
  if (!msg) return;
  const RepoInfo& repo = msg->repo_info;
  if (m_pOverwriteContent) {
    std::wstring newVersion;
    Utf8ToWideString(repo.version_id, newVersion);
    m_pOverwriteContent->SetText(FormatUpdatePrompt(m_installedVersion, newVersion));
  }
  if (repo.total_uncompress_size == 0) return;
  SetDiskStateIcon(kDiskStateSpace);
  const std::wstring path = m_pTxtInstallPath ? m_pTxtInstallPath->GetText() : L"";
  ShowDiskUsageOf(path, repo.total_uncompress_size);
}

void MainWindow::ShowDiskUsageOf(const std::wstring& path, uint64_t neededBytes) {
  const int drive = ::PathGetDriveNumberW(path.c_str());
  if (drive < 0) return;
  wchar_t root[4] = {};
  ::PathBuildRootW(root, drive);
  ULARGE_INTEGER freeToCaller = {};
  ULARGE_INTEGER totalBytes = {};
  if (!::GetDiskFreeSpaceExW(root, &freeToCaller, &totalBytes, nullptr)) return;
  UpdateDiskUsage(static_cast<double>(totalBytes.QuadPart) / kGiB,
                  static_cast<double>(freeToCaller.QuadPart) / kGiB, static_cast<double>(neededBytes) / kGiB);
  ShowErrorInfo(false, FormatSizeMessage(SizeMessage::kInstallSize, neededBytes));
}
