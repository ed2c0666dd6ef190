// The figures one engine session has reported so far, kept for the reports
// sent about that session. The engine's threads write them as its callbacks
// arrive, so a report built on the engine's thread sees every record that
// came before it, and a new session starts from zeros.
#pragma once

#include "app/download_reports.h"
#include "app/pebrix_engine.h"
#include "common/critical_section.h"

class SessionFigures {
 public:
  SessionFigures() = default;
  SessionFigures(const SessionFigures&) = delete;
  SessionFigures& operator=(const SessionFigures&) = delete;

  // Any thread.
  void OnProgress(const SessionProgress& record);
  void OnResult(const SessionResult& result);
  DownloadFigures Snapshot();

 private:
  critical_section m_lock;
  DownloadFigures m_figures;
};
