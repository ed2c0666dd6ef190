// Message pumping for tests of the controller and its stages, which run on
// the test's own thread with no message loop of their own.
#pragma once

#include <windows.h>

// Runs the thread's messages until WM_QUIT arrives (true) or the time is up.
inline bool PumpUntilQuit(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(5);
  }
}
