// MainWindow's commands: notifications of the window's controls, the install
// button, the speed-limit dialog and the log-out tips. Placeholder bodies
// until the command handling lands.
#include "ui/main_window.h"

void MainWindow::Notify(DuiLib::TNotifyUI& /*msg*/) {}

bool MainWindow::CheckInstallOptions() { return true; }

void MainWindow::StartInstall() {}

void MainWindow::ResumeDownload() {}

void MainWindow::RequestLogoutTips() {}

void MainWindow::ShowSpeedLimitDialog(bool /*show*/) {}

void MainWindow::InitSpeedLimitDialog() {}

void MainWindow::SetSpeedLimitMode(bool /*limited*/) {}

bool MainWindow::ReadSpeedLimit(int32_t& /*limit*/) { return false; }
