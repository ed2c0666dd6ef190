// The download stage's inbox, shared by the engine's threads (adding) and
// the UI thread (taking) under one lock. The wake-up is asked for outside
// the lock, so a slow or refused post never holds up the other side.
#include "app/engine_event_queue.h"

#include <utility>

#include "common/logger.h"

EngineEventQueue::EngineEventQueue(Logger& log) : m_log(log) {}

void EngineEventQueue::SetWake(Wake wake) {
  scoped_lock hold(m_lock);
  m_wake = std::move(wake);
}

void EngineEventQueue::AddProgress(uint32_t generation, const SessionProgress& record) {
  {
    scoped_lock hold(m_lock);
    if (!m_events.empty() && MergesInto(m_events.back(), generation, record)) {
      // Nobody has shown the waiting record yet: the latest one stands for both.
      *m_events.back().progress = record;
    } else {
      EngineEvent event;
      event.generation = generation;
      event.progress.reset(new SessionProgress(record));
      m_events.push_back(std::move(event));
    }
    if (!ClaimWakeLocked()) return;
  }
  WakeOwner();
}

bool EngineEventQueue::MergesInto(const EngineEvent& waiting, uint32_t generation,
                                  const SessionProgress& record) {
  // Only a record that tells the same as the waiting one, only newer, may
  // take its place: one of another session would be dropped with it as
  // stale, and one of another action or step would hide what the waiting
  // one shows (the window moving to "installing", say).
  return waiting.kind == EngineEvent::kProgress && waiting.generation == generation &&
         waiting.progress->action == record.action && waiting.progress->step == record.step;
}

void EngineEventQueue::AddResult(uint32_t generation, const SessionResult& record) {
  EngineEvent event;
  event.kind = EngineEvent::kResult;
  event.generation = generation;
  event.result.reset(new SessionResult(record));
  Add(std::move(event));
}

void EngineEventQueue::AddCrash(uint32_t generation, int32_t sessionId) {
  EngineEvent event;
  event.kind = EngineEvent::kCrash;
  event.generation = generation;
  event.session_id = sessionId;
  Add(std::move(event));
}

void EngineEventQueue::AddStartFailure(uint32_t generation, EngineEvent::Kind kind, int32_t code) {
  EngineEvent event;
  event.kind = kind;
  event.generation = generation;
  event.code = code;
  Add(std::move(event));
}

void EngineEventQueue::Add(EngineEvent event) {
  {
    scoped_lock hold(m_lock);
    m_events.push_back(std::move(event));
    if (!ClaimWakeLocked()) return;
  }
  WakeOwner();
}

bool EngineEventQueue::ClaimWakeLocked() {
  if (m_wakePending) return false;
  m_wakePending = true;
  return true;
}

void EngineEventQueue::WakeOwner() {
  if (m_wake && m_wake()) return;
  scoped_lock hold(m_lock);
  // The next event asks again; until then the owner's own rounds find these.
  m_wakePending = false;
  if (m_refusalLogged) return;
  m_refusalLogged = true;
  m_log.LogE(L"engine events wait without a wake-up: the stage's window refused it");
}

bool EngineEventQueue::Take(EngineEvent& event) {
  scoped_lock hold(m_lock);
  if (m_events.empty()) {
    // Taken up to here: the next event needs a wake-up of its own.
    m_wakePending = false;
    return false;
  }
  event = std::move(m_events.front());
  m_events.pop_front();
  return true;
}

void EngineEventQueue::Clear() {
  std::deque<EngineEvent> dropped;
  scoped_lock hold(m_lock);
  dropped.swap(m_events);
  m_wakePending = false;
}

size_t EngineEventQueue::Count(EngineEvent::Kind kind) {
  scoped_lock hold(m_lock);
  size_t count = 0;
  for (const EngineEvent& event : m_events) count += event.kind == kind ? 1 : 0;
  return count;
}
