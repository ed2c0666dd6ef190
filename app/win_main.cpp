// Entry point of Quillrun.exe: one instance at a time, firewall rules, GDI+,
// COM and the UI language, then the controller's run and its exit code.
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "app/app_entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int showCommand) {
  (void)previous;
  (void)showCommand;
  return RunQuillrun(instance, cmdLine);
}
