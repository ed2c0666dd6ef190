// Display percent and stall detection of the download panel (UI thread).
#include "app/download_ui_state.h"

#include <algorithm>

#include "app/pebrix_engine.h"

double DisplayPercent(int32_t step, double progress, int32_t downProgress) {
  const double downloadShare = std::max(downProgress, 2) - 2;
  switch (step) {
    case kSessionStepInitializing:
    case kSessionStepDownloading:
      return progress / 100 * downloadShare;
    case kSessionStepInstalling:
      return downloadShare + 2 * progress / 100;
    default:
      return progress;
  }
}

bool StallDetector::IsStalled(double percent, DWORD now) {
  if (m_percent != 0 && m_tick != 0 && now >= m_tick && m_percent == percent) {
    return now - m_tick > kStallMs;
  }
  m_tick = now;
  m_percent = percent;
  return false;
}
