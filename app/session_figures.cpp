// The download's figures, written from the engine's threads and read from
// them and the UI thread under one lock.
#include "app/session_figures.h"

void SessionFigures::Follow(uint32_t generation) {
  scoped_lock hold(m_lock);
  m_generation = generation;
}

void SessionFigures::OnProgress(uint32_t generation, const SessionProgress& record) {
  scoped_lock hold(m_lock);
  if (generation != m_generation) return;
  m_figures.progress = record.progress;
  m_figures.finished_size = record.finished_size;
  m_figures.action = record.action;
  // 0 or less carries no new speed.
  if (record.speed > 0) m_figures.speed = record.speed;
}

DownloadFigures SessionFigures::Snapshot() {
  scoped_lock hold(m_lock);
  return m_figures;
}
