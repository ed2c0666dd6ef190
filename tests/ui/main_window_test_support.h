// Shared pieces of the main window tests: the program's res.zip beside the
// executable as skin source, a language loaded from it, and a created main
// window without a controller.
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

}  // namespace main_window_test
