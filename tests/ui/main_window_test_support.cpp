/*
 * Sets up the shared pieces of the main window tests. It points the kit's resource source at the
 * res.zip beside the test, loads one language file from it, creates and later destroys a main
 * window without a controller, and replays the display calls that put the window into each view.
 * The view functions build on one another: later views start from DownloadingView, the completed
 * view from InstallingView, and the refused and overwrite views from FolderView. A change to an
 * earlier view therefore carries into every view built on it.
 */
#include "tests/ui/main_window_test_support.h"

#include "app/ui_language.h"
#include "tests/duilib/test_support.h"
#include "ui/display_text.h"

namespace main_window_test {

void UseProgramSkin() {
  // The folder is set before the zip; both come from the directory of the test executable, so the
  // tests read the skin copied there.
  DuiLib::CPaintManagerUI::SetResourcePath(uikit_test::TestDir().c_str());
  DuiLib::CPaintManagerUI::SetResourceZip((uikit_test::TestDir() + L"res.zip").c_str());
}

bool LoadLanguage(const std::wstring& code) {
  DuiLib::CLanguageTable::Clear();
  // The table is cleared first so keys of an earlier language cannot answer for ones missing in
  // this file; the file name is relative to the skin source set by UseProgramSkin.
  return DuiLib::CLanguageTable::LoadFile(L"language\\" + code + L".xml");
}

CreatedWindow::CreatedWindow() : m_window(new MainWindow(nullptr)) {
  UseProgramSkin();
  // The notification area plays no part here, and removing an icon from
  // Wine's takes seconds.
  m_window->GetTrayIcon().SetShellNotifyForTest([](DWORD, NOTIFYICONDATAW*) { return TRUE; });
  m_window->CreateMainWindow();
  ::SetWindowPos(m_window->GetHWND(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  uikit_test::PumpMessages();
}

CreatedWindow::~CreatedWindow() {
  // A test may have destroyed the window already, so it is destroyed only if it still exists; the
  // pump then lets the destruction messages run before unique_ptr deletes the MainWindow.
  if (::IsWindow(m_window->GetHWND())) ::DestroyWindow(m_window->GetHWND());
  uikit_test::PumpMessages();
}

std::wstring CreatedWindow::Text(const wchar_t* name) {
  DuiLib::CControlUI* control = Find(name);
  // A missing control gives "<missing name>" rather than an empty text, so a failed comparison
  // names the control.
  return control ? control->GetText() : L"<missing " + std::wstring(name) + L">";
}

bool CreatedWindow::Visible(const wchar_t* name) {
  DuiLib::CControlUI* control = Find(name);
  return control && control->IsVisible();
}

void FolderView(MainWindow& m) {
  m.SetInstallPathText(L"D:\\Morvessa");
  m.ShowDiskState(true);
  // 32.5 * 1073741824 bytes formats as "32.50 GB", the figure the folder view's check expects in
  // TextPkgSizeInfo.
  m.ShowErrorInfo(false,
                  FormatLanguageText(L"TXT_GAME_INSTALL_SIZE", FormatSize(32.5 * 1073741824.0).c_str()));
  // Drive total 476.9, free 201.3 and need 32.5, so the used bar is about 58% of the disk bar and
  // the need bar about 7%.
  m.UpdateDiskUsage(476.9, 201.3, 32.5);
}

void RefusedFolderView(MainWindow& m, const std::wstring& reason) {
  FolderView(m);
  m.EnableInstallButton(false);
  m.ShowErrorInfo(true, reason);
  m.ShowDiskState(false);
}

void DownloadingView(MainWindow& m) {
  m.ShowInstallPathLayout(false);
  m.ShowBottomLayout(false);
  m.ShowSettingButton(false);
  m.ShowStartGameBtn(false, true);
  m.ShowInstallingLayout();
  m.GetPaintManager().UpdateLayout();  // the window paints before progress arrives
  m.ShowStopButton(true);
  m.SetInfoText(GetLanguageText(L"TIPS_DOWNLOADING"));
  m.SetPauseResumeButtons(true, true);
  m.ShowSpeedLayout(true, false);
  m.SetPercentText(L"45");
  m.SetSpeedText(2560);
  m.SetProgress(45);
  m.SetTimeLeft(3661);
  // Downloaded bytes are 45% of 32.5 GiB, in step with the 45 percent and progress set above.
  m.UpdateDownloadSize(45.0 * 1073741824.0 / 100 * 32.5, 32.5 * 1073741824.0);
}

void PausedView(MainWindow& m) {
  DownloadingView(m);
  m.SetPauseResumeButtons(true, false);
  m.ShowSpeedLayout(false, false);
  m.GetPaintManager().FindControl(L"TextUILeft")->SetVisible(false);
  m.SetInfoText(GetLanguageText(L"TXT_DOWNLOAD_PAUSED"));
}

void FailedView(MainWindow& m) {
  DownloadingView(m);
  m.ShowInstallFailText(L"Error 7200003");
  m.ShowInstallFailLayout();
}

void InstallingView(MainWindow& m) {
  DownloadingView(m);
  m.GetPaintManager().FindControl(L"TextUILeft")->SetVisible(false);
  m.SetPauseResumeButtons(false, true);
  m.ShowSpeedLayout(false, true);
  m.ShowStopButton(false);
  m.SetInfoText(GetLanguageText(L"TIPS_INSTALLING"));
  m.SetPercentText(L"100");
  m.SetProgress(100);
}

void CompletedView(MainWindow& m) {
  InstallingView(m);
  m.HideInstallingLayout();
  m.ShowStartGameBtn(true, true);
  m.ShowSettingButton(false);
  m.ShowBottomLayout(false);
  m.ShowExitInstallationTips(false);
}

void ExitView(MainWindow& m) {
  DownloadingView(m);
  m.ShowExitInstallationTips(true);
}

void SpeedDialogView(MainWindow& m) {
  DownloadingView(m);
  DuiLib::CControlUI* dialog = m.GetPaintManager().FindControl(L"SetSpeedDlgCtn");
  dialog->SetVisible(true);
  m.ShowMask(true);
}

void OverwriteView(MainWindow& m) {
  FolderView(m);
  m.ShowOverwriteTips(true);
}

}  // namespace main_window_test
