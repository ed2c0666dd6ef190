// The figures the download reports carry: those of the last progress record
// of the stage's current session. They are kept across sessions, so a retry
// whose session makes no progress, or is never created, still reports how
// far the download had got. The engine's threads write them as its
// callbacks arrive, so a report built on the engine's thread sees every
// record that came before it.
#pragma once

#include <cstdint>

#include "app/download_reports.h"
#include "app/pebrix_engine.h"
#include "common/critical_section.h"

class SessionFigures {
 public:
  SessionFigures() = default;
  SessionFigures(const SessionFigures&) = delete;
  SessionFigures& operator=(const SessionFigures&) = delete;

  // UI thread: records of the session with this sink generation count from
  // now on; those of earlier sessions are late and change nothing.
  void Follow(uint32_t generation);
  // Any thread.
  void OnProgress(uint32_t generation, const SessionProgress& record);
  DownloadFigures Snapshot();

 private:
  critical_section m_lock;
  uint32_t m_generation = 0;
  DownloadFigures m_figures;
};
