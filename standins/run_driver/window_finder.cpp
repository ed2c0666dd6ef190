#include "window_finder.h"

namespace run_driver {
namespace {

struct Search {
  DWORD pid;
  const std::wstring* className;
  HWND found;
  HWND hidden;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
  Search* search = reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search->pid != 0 && owner != search->pid) return TRUE;
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  if (search->className->compare(name) != 0) return TRUE;
  if (!IsWindowVisible(window)) {
    if (!search->hidden) search->hidden = window;
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD pid, const std::wstring& className) {
  Search search = {pid, &className, nullptr, nullptr};
  EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found ? search.found : search.hidden;
}

bool IsPaintedOnScreen(HWND window) {
  if (!IsWindow(window) || !IsWindowVisible(window)) return false;
  DWORD_PTR answer = 0;
  // A sent message is handled only between two other messages: once it comes
  // back, the thread has left its window creation and runs its loop.
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer)) return false;
  RECT pending = {};
  return !GetUpdateRect(window, &pending, FALSE);
}

}  // namespace run_driver
