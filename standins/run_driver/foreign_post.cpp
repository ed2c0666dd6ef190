// Finding a program's windows, threads and registered message ids from
// another process, and posting to them.
#include "foreign_post.h"

#include <tlhelp32.h>

#include "common/scoped_handle.h"

namespace run_driver {
namespace {

// Context passed through the enumeration's LPARAM: the process to match and the vector that
// collects its windows. It lives on ProcessWindows' stack for the whole EnumWindows call.
struct Collect {
  DWORD pid;
  std::vector<HWND>* windows;
};

// EnumChildWindows also visits the children of children, so every descendant lands here without
// recursion.
BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
  reinterpret_cast<Collect*>(context)->windows->push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
  Collect* collect = reinterpret_cast<Collect*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE skips windows of other processes and keeps the enumeration going.
  if (owner != collect->pid) return TRUE;
  collect->windows->push_back(window);
  EnumChildWindows(window, &CollectChild, context);
  return TRUE;
}

}  // namespace

std::vector<HWND> ProcessWindows(DWORD pid) {
  std::vector<HWND> windows;
  Collect collect = {pid, &windows};
  EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&collect));
  // EnumWindows does not list message-only windows, so they are walked separately under
  // HWND_MESSAGE, each call continuing after the previous window.
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == pid) windows.push_back(window);
  }
  return windows;
}

std::vector<UINT> RegisteredMessagesEndingWith(const std::wstring& suffix) {
  std::vector<UINT> ids;
  // Registered window messages and clipboard formats share the 0xC000–0xFFFF range, so
  // GetClipboardFormatNameW reads a registered message's name. Ids without a name return 0 and are
  // skipped, and names over 255 characters come back cut short.
  for (UINT id = 0xC000; id <= 0xFFFF; ++id) {
    wchar_t name[256] = {};
    const int length = GetClipboardFormatNameW(id, name, 256);
    if (length <= 0) continue;
    const std::wstring text(name, static_cast<size_t>(length));
    // Compares the tail of the name with the suffix: for the name "AppQuit" (7) and the suffix
    // "Quit" (4), the comparison starts at offset 3. An empty suffix matches every name.
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
      ids.push_back(id);
  }
  return ids;
}

size_t PostToProcessThreads(DWORD pid, UINT msg, WPARAM wParam, LPARAM lParam) {
  // TH32CS_SNAPTHREAD lists the threads of every process and ignores the pid argument, hence the
  // owner filter below.
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.is_valid()) return 0;
  size_t posted = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    // Counts only the posts PostThreadMessageW accepted; a thread without a message queue refuses
    // them.
    posted += PostThreadMessageW(entry.th32ThreadID, msg, wParam, lParam) ? 1 : 0;
  }
  return posted;
}

}  // namespace run_driver
