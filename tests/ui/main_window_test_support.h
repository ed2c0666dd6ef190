// Shared pieces of the main window tests: the program's res.zip beside the
// executable as skin source, a language loaded from it, a created main
// window without a controller, and the display calls that lead to each view.
#pragma once

#include <memory>
#include <string>

#include "lib_src/duilib/UIlib.h"
#include "ui/main_window.h"

namespace main_window_test {

// Points the kit at the res.zip copied beside the test executable.
void UseProgramSkin();
// Loads "language\<code>.xml" of the program's skin source alone.
bool LoadLanguage(const std::wstring& code);

// A main window (no controller) whose window exists, at the screen's top
// left; destroyed with the object.
class CreatedWindow {
 public:
  CreatedWindow();
  ~CreatedWindow();
  MainWindow& window() { return *m_window; }
  DuiLib::CPaintManagerUI& pm() { return m_window->GetPaintManager(); }
  DuiLib::CControlUI* Find(const wchar_t* name) { return pm().FindControl(name); }
  std::wstring Text(const wchar_t* name);
  bool Visible(const wchar_t* name);

 private:
  std::unique_ptr<MainWindow> m_window;
};

// The controller's display calls that lead to each view of the main window;
// the later views start from the download view, as a run reaches them.
void FolderView(MainWindow& m);
// The folder view after a refusal, as the folder step shows it, with `reason`.
void RefusedFolderView(MainWindow& m, const std::wstring& reason);
void DownloadingView(MainWindow& m);
void PausedView(MainWindow& m);
void FailedView(MainWindow& m);
void InstallingView(MainWindow& m);
void CompletedView(MainWindow& m);
void ExitView(MainWindow& m);
void SpeedDialogView(MainWindow& m);
void OverwriteView(MainWindow& m);

}  // namespace main_window_test
