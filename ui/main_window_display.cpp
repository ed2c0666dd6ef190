// MainWindow display operations (placeholder bodies).
#include "ui/main_window.h"

#include "bus/repo_messages.h"

void MainWindow::SetInfoText(const std::wstring& /*text*/) {}

void MainWindow::SetPercentText(const std::wstring& /*text*/) {}

void MainWindow::SetSpeedText(double /*speed*/) {}

void MainWindow::SetProgress(uint32_t /*percent*/) {}

void MainWindow::SetTimeLeft(int32_t /*seconds*/) {}

void MainWindow::UpdateDownloadSize(double /*finished*/, double /*total*/) {}

void MainWindow::ShowInstallFailText(const std::wstring& /*text*/) {}

void MainWindow::SetInstallPathText(const std::wstring& /*text*/) {}

void MainWindow::ShowBottomLayout(bool /*show*/) {}

void MainWindow::EnableInstallButton(bool /*enable*/) {}

void MainWindow::ShowInstallPathLayout(bool /*show*/) {}

void MainWindow::SwitchToInstalling() {}

void MainWindow::CloseAdvanceSetting() {}

void MainWindow::ShowSettingButton(bool /*show*/) {}

void MainWindow::ShowInstallingLayout() {}

void MainWindow::HideInstallingLayout() {}

void MainWindow::ShowInstallFailLayout() {}

void MainWindow::ShowStartGameBtn(bool /*show*/, bool /*enable*/) {}

void MainWindow::SetPauseResumeButtons(bool /*show*/, bool /*running*/) {}

void MainWindow::ShowSpeedLayout(bool /*show*/, bool /*hideDetails*/) {}

void MainWindow::ShowStopButton(bool /*show*/) {}

void MainWindow::ShowOverwriteTips(bool /*show*/) {}

void MainWindow::ShowDiskState(bool /*show*/) {}

void MainWindow::SetDiskStateIcon(int /*state*/) {}

void MainWindow::ShowExitInstallationTips(bool /*show*/) {}

void MainWindow::ShowAndActivate() {}

void MainWindow::ShowErrorInfo(bool /*isError*/, const std::wstring& /*text*/) {}

void MainWindow::ShowAgreementError(bool /*show*/) {}

void MainWindow::UpdateDiskUsage(double /*total*/, double /*free*/, double /*needed*/) {}

void MainWindow::OnRepoInfoUpdate(const std::shared_ptr<i_broadcast_repo_info_update>& /*msg*/) {}

void MainWindow::OnRepoInfoRes(const std::shared_ptr<i_broadcast_version_info_respond>& /*msg*/) {}

std::wstring FormatSize(double /*bytes*/) { return L"0KB"; }

std::wstring ReadHkcuString(const std::wstring& /*keyPath*/, const std::wstring& /*valueName*/) {
  return L"";
}

void BringWindowToFront(HWND /*window*/) {}

std::wstring FormatSpeedText(double /*speed*/) { return L""; }

std::wstring FormatTimeLeftText(int32_t /*seconds*/) { return L""; }

std::wstring FormatInstalledPrompt(const std::wstring& /*installedVersion*/) { return L""; }

std::wstring FormatUpdatePrompt(const std::wstring& /*installedVersion*/,
                                const std::wstring& /*newVersion*/) {
  return L"";
}

std::wstring FormatLanguageText(const std::wstring& key, const wchar_t* /*argument*/) { return key; }

std::wstring FormatLanguageText(const std::wstring& key, double /*argument*/) { return key; }
