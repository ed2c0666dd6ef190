// MainWindow: construction, creation, window procedure and grey mask
// (placeholder bodies).
#include "ui/main_window.h"

namespace {
int g_maskOverlayCount = 0;
}  // namespace

MainWindow::MainWindow(MiniManager* owner) : m_trayIcon(this) { m_owner = owner; }

MainWindow::~MainWindow() = default;

LPCTSTR MainWindow::GetWindowClassName() const { return kMainWindowClassName; }

UINT MainWindow::GetClassStyle() const { return CS_HREDRAW | CS_VREDRAW; }

LRESULT MainWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void MainWindow::OnFinalMessage(HWND /*window*/) {}

void MainWindow::CreateMainWindow() {}

void MainWindow::InitAgreementState() {}

void MainWindow::ShowTrayMenu() {}

void MainWindow::UpdateMask(int type) { SetMaskImage(type); }

void MainWindow::SetMaskImage(int /*type*/) {}

void MainWindow::ShowMask(bool /*show*/) {}

int MainWindow::GetMaskOverlayCount() { return g_maskOverlayCount; }

void MainWindow::ResetMaskOverlayCountForTest() { g_maskOverlayCount = 0; }

LRESULT NcHitTestCaption(LPARAM /*lParam*/, HWND /*window*/, DuiLib::CPaintManagerUI& /*manager*/) {
  return HTCLIENT;
}
