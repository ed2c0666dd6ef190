// Entry point of Quillrun.exe and its composition root: the start-up (one
// instance at a time, firewall rules, GDI+, COM and the UI language), then
// the controller's run with the windows built here, and its exit code.
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "app/app_entry.h"
#include "common/library_search.h"
#include "ui/program_windows_factory.h"
#include "ui/sub_wnd.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int showCommand) {
  (void)previous;
  (void)showCommand;
  // Before anything loads a library by name: the program runs elevated from
  // a folder that others can write to.
  RestrictLibrarySearch();
  ProgramUi ui;
  ui.register_sub_windows = &RegisterLoginSubWnds;
  ui.make_windows = &MakeProgramWindows;
  return RunQuillrun(instance, cmdLine, ui);
}
