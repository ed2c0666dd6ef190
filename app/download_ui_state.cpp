// Display percent and stall detection of the download panel (UI thread).
#include "app/download_ui_state.h"

#include <algorithm>

#include "app/pebrix_engine.h"

double ClampPercent(double percent) {
  // Written so that NaN, which fails every comparison, ends at 0.
  if (!(percent > 0)) return 0;
  return percent < 100 ? percent : 100;
}

double DisplayPercent(int32_t step, double progress, int32_t downProgress) {
  const double downloadShare = std::max(downProgress, 2) - 2.0;
  const double engine = ClampPercent(progress);
  switch (step) {
    case kSessionStepInitializing:
    case kSessionStepDownloading:
      return ClampPercent(engine / 100 * downloadShare);
    case kSessionStepInstalling:
      return ClampPercent(downloadShare + 2 * engine / 100);
    default:
      return engine;
  }
}

bool StallDetector::IsProgressStalled(double percent, DWORD now) {
  if (m_percent != 0 && m_tick != 0 && now >= m_tick && m_percent == percent) {
    return now - m_tick > kStallMs;
  }
  m_tick = now;
  m_percent = percent;
  return false;
}
