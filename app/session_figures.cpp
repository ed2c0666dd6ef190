// One session's figures, written and read from the engine's threads and the
// UI thread under one lock.
#include "app/session_figures.h"

void SessionFigures::OnProgress(const SessionProgress& record) {
  scoped_lock hold(m_lock);
  m_figures.progress = record.progress;
  m_figures.finished_size = record.finished_size;
  m_figures.action = record.action;
  // 0 or less carries no new speed.
  if (record.speed > 0) m_figures.speed = record.speed;
}

void SessionFigures::OnResult(const SessionResult& result) {
  scoped_lock hold(m_lock);
  m_figures.last_result = result.result;
}

DownloadFigures SessionFigures::Snapshot() {
  scoped_lock hold(m_lock);
  return m_figures;
}
