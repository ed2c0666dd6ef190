// Finding a program's top-level window from another process, and telling
// when it has been painted for the first time.
#pragma once

#include <windows.h>

#include <string>

namespace run_driver {

// A top-level window of that class owned by the process (any process when
// pid is 0): the first visible one, else the first hidden one, else null.
HWND FindProcessWindow(DWORD pid, const std::wstring& className);

// Visible, answering its message loop, and no part of it left to paint.
bool IsPaintedOnScreen(HWND window);

}  // namespace run_driver
