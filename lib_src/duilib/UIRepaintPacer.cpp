// Repaint spacing of one window: invalidations right after a paint wait for
// a timer. UI thread only.
#include "lib_src/duilib/UIRepaintPacer.h"

namespace DuiLib {

CRepaintPacer::CRepaintPacer() : m_clock(&::GetTickCount) {}

void CRepaintPacer::SetClockForTest(Clock clock) {
  m_clock = clock ? std::move(clock) : Clock(&::GetTickCount);
}

void CRepaintPacer::Invalidate(const RECT* rc) {
  if (!m_hWnd) return;
  if (rc && ::IsRectEmpty(rc)) return;
  // A hidden window (a silent run's) is painted whole when it is shown:
  // each change would otherwise cost a call to the window manager for
  // nothing.
  if (!::IsWindowVisible(m_hWnd)) return;
  if (m_wholePending) return;
  if (m_waiting) {
    Collect(rc);
    return;
  }
  const DWORD since = m_clock() - m_lastPaint;
  if (!m_painted || since >= kMinRepaintMs) {
    InvalidateNow(rc);
    return;
  }
  // Without the timer the area would never be painted: hand it over now.
  if (!::SetTimer(m_hWnd, kTimerId, kMinRepaintMs - since, nullptr)) {
    InvalidateNow(rc);
    return;
  }
  m_waiting = true;
  Collect(rc);
}

void CRepaintPacer::Collect(const RECT* rc) {
  if (!rc) {
    m_wholeWindow = true;
  } else if (::IsRectEmpty(&m_collected)) {
    m_collected = *rc;
  } else {
    ::UnionRect(&m_collected, &m_collected, rc);
  }
}

void CRepaintPacer::InvalidateNow(const RECT* rc) {
  if (::InvalidateRect(m_hWnd, rc, FALSE) && !rc) m_wholePending = true;
}

void CRepaintPacer::OnPainted() {
  m_wholePending = false;
  m_painted = true;
  m_lastPaint = m_clock();
}

bool CRepaintPacer::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return false;
  ::KillTimer(m_hWnd, kTimerId);
  if (m_waiting) InvalidateNow(m_wholeWindow ? nullptr : &m_collected);
  m_waiting = false;
  m_wholeWindow = false;
  m_collected = RECT{0, 0, 0, 0};
  return true;
}

}  // namespace DuiLib
