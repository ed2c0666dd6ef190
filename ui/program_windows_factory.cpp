// Construction of the controller's windows. UI thread.
#include "ui/program_windows_factory.h"

#include <memory>

#include "ui/close_notify_info_window.h"
#include "ui/main_window.h"
#include "ui/tips_wnd.h"

ProgramWindows MakeProgramWindows(WindowOwner* owner) {
  ProgramWindows windows;
  windows.tips = std::make_shared<CTipsWnd>(owner);
  windows.main = std::make_unique<MainWindow>(owner);
  // Kept for the run, its window never made: a close asks through the main window.
  windows.close_notify = std::make_shared<CloseNotifyInfoWindow>(owner);
  return windows;
}
