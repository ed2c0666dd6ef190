// Posting messages to a running program from outside, as any other program
// of the same user can: to every window it has (hidden and message-only
// ones included), or to every thread it runs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace run_driver {

// Every window of the process: top-level (hidden ones too), their children,
// and message-only windows.
std::vector<HWND> ProcessWindows(DWORD pid);

// The ids of every registered message whose name ends with `suffix`: the
// names are readable by any program.
std::vector<UINT> RegisteredMessagesEndingWith(const std::wstring& suffix);

// Posts to every thread of the process; how many posts were accepted.
size_t PostToProcessThreads(DWORD pid, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace run_driver
