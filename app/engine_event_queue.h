// The download stage's inbox: what the engine reports about its sessions
// (progress, results, crash notices) and the stage's own start failures.
// The engine's threads add to it, the UI thread takes from it. The stage's
// window only hears that something waits here, through a message that
// carries nothing, so no message from anywhere else can hand the stage a
// record. Progress of one session, action and step is merged to the latest
// record; results, crash notices and start failures are kept in order and
// never dropped.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "app/pebrix_engine.h"
#include "common/critical_section.h"

class Logger;

struct EngineEvent {
  enum Kind { kProgress, kResult, kCrash, kLoadFailed, kStartFailed };

  Kind kind = kProgress;
  uint32_t generation = 0;                    // the session (its sink) it belongs to
  int32_t session_id = 0;                     // kCrash: the session the engine named
  int32_t code = 0;                           // kLoadFailed, kStartFailed: the stage's error code
  std::unique_ptr<SessionProgress> progress;  // kProgress
  std::unique_ptr<SessionResult> result;      // kResult
};

class EngineEventQueue {
 public:
  // Asks the owner's thread to come and take; false when that was refused
  // (the owner then finds the events on its own rounds).
  using Wake = std::function<bool()>;

  explicit EngineEventQueue(Logger& log);
  EngineEventQueue(const EngineEventQueue&) = delete;
  EngineEventQueue& operator=(const EngineEventQueue&) = delete;

  // Before any other thread can add.
  void SetWake(Wake wake);

  // Any thread. A progress record that follows another one still waiting,
  // of the same session, action and step, takes its place; any other is
  // queued behind it.
  void AddProgress(uint32_t generation, const SessionProgress& record);
  void AddResult(uint32_t generation, const SessionResult& record);
  void AddCrash(uint32_t generation, int32_t sessionId);
  // The UI thread's own: the engine did not load or no session started.
  void AddStartFailure(uint32_t generation, EngineEvent::Kind kind, int32_t code);

  // The owner's thread: the oldest event; false when none waits.
  bool Take(EngineEvent& event);
  // Drops every waiting event.
  void Clear();
  // Any thread: how many events of the kind wait.
  size_t Count(EngineEvent::Kind kind);

 private:
  // Whether a new progress record may replace the waiting event.
  static bool MergesInto(const EngineEvent& waiting, uint32_t generation, const SessionProgress& record);
  // Under the lock: true when this caller is the one to ask for the wake-up.
  bool ClaimWakeLocked();
  void Add(EngineEvent event);
  void WakeOwner();

  Logger& m_log;
  critical_section m_lock;
  std::deque<EngineEvent> m_events;
  // A wake-up is on its way: later events ride on it.
  bool m_wakePending = false;
  bool m_refusalLogged = false;
  Wake m_wake;
};
