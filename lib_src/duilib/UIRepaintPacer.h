// CRepaintPacer: spaces the repaints of one window. An invalidation that
// comes less than kMinRepaintMs after the last paint is collected and
// handed to the window by a timer when that time is up, so figures that
// change a hundred times a second are painted about ten times a second;
// an invalidation after a quiet spell is handed over at once; a hidden
// window collects nothing. UI thread only.
#pragma once

#include <windows.h>

#include <functional>

namespace DuiLib {

class CRepaintPacer {
 public:
  static constexpr DWORD kMinRepaintMs = 100;
  static constexpr UINT_PTR kTimerId = 0x51A7;
  using Clock = std::function<DWORD()>;

  CRepaintPacer();
  void SetWindow(HWND window) { m_hWnd = window; }
  // Tests drive the pacer with their own clock.
  void SetClockForTest(Clock clock);

  // rc null: the whole client area.
  void Invalidate(const RECT* rc);
  void OnPainted();
  // A paint message arrived: whatever was invalid is being painted now.
  void OnPaintMessage() { m_wholePending = false; }
  // True when the timer was the pacer's; the collected area is invalidated.
  bool OnTimer(UINT_PTR id);

 private:
  void Collect(const RECT* rc);
  void InvalidateNow(const RECT* rc);

  HWND m_hWnd = nullptr;
  Clock m_clock;
  DWORD m_lastPaint = 0;
  bool m_painted = false;
  bool m_waiting = false;
  bool m_wholeWindow = false;
  // The whole client area waits for a paint: a further invalidation adds
  // nothing (building a skin makes hundreds, each a window-system call).
  bool m_wholePending = false;
  RECT m_collected = {0, 0, 0, 0};
};

}  // namespace DuiLib
