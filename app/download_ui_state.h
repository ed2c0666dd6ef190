// The download panel's state, the display percent drawn from an engine
// progress record, and the detector of a display that stands still.
#pragma once

#include <windows.h>

#include <cstdint>

enum DownloadUiState : int32_t {
  kUiIdle = 0,
  kUiInitializing = 1,
  kUiDownloading = 2,
  kUiPaused = 3,
  kUiFinished = 4,
  kUiInstalling = 5,
};

// A percent the engine sent, made safe to show and to convert to an
// integer: NaN and negative values give 0, values above 100 give 100.
double ClampPercent(double percent);

// The engine's percent of its step mapped onto the whole bar: the download
// (steps 1 and 2) runs from 0 to DownProgress - 2, the engine's install step
// (4) over the last 2. A DownProgress below 2 counts as 2, so the figure
// never goes negative; any other step shows the engine's percent as it is.
// The engine's percent and the result both lie within 0..100.
double DisplayPercent(int32_t step, double progress, int32_t downProgress);

// Tells whether the same percent has been shown for more than 10 seconds,
// timed from the first record that showed it. A percent of exactly 0 never
// stalls; a tick count that wrapped below the start times again.
class StallDetector {
 public:
  static constexpr DWORD kStallMs = 10000;

  bool IsProgressStalled(double percent, DWORD now);
  void Reset() {
    m_tick = 0;
    m_percent = 0;
  }
  DWORD tick() const { return m_tick; }
  double percent() const { return m_percent; }

 private:
  DWORD m_tick = 0;
  double m_percent = 0;
};
