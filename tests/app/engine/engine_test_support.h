// Shared helpers of the engine tests: a sink that records every callback,
// scratch folders, file comparison and the stand-in's call log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/pebrix_engine.h"
#include "common/critical_section.h"

struct ProgressSample {
  DWORD tick;
  int32_t step;
  double progress;
  uint64_t finished;
  uint64_t total;
  int32_t speed;
  int32_t remain_time;
};

class RecordingSink : public PVPebrix::SessionEvent {
 public:
  RecordingSink();
  ~RecordingSink();
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void OnSessionProgress(const SessionProgress* progress) override;
  void OnSessionResult(const SessionResult* result) override;
  void OnSessionCrash(int32_t session_id) override;
  void OnSessionQosData(const SessionQosData* data) override;

  // Waits for a final event: a failure, a step-4 success or a crash.
  bool WaitForEnd(DWORD timeoutMs);
  // Waits until a step-2 record shows at least the given bytes.
  bool WaitForBytes(uint64_t bytes, DWORD timeoutMs);
  // Waits until at least `count` events have arrived; false after timeoutMs.
  // A test that expects silence checks that this times out.
  bool WaitForEventCount(size_t count, DWORD timeoutMs);
  // Waits until no event has arrived for quietMs (at most timeoutMs in all).
  bool WaitUntilQuiet(DWORD quietMs, DWORD timeoutMs);

  std::vector<ProgressSample> progress() const;
  std::vector<SessionResult> results() const;
  std::vector<int32_t> crashes() const;
  std::vector<std::string> qos_texts() const;
  size_t event_count() const;

 private:
  mutable critical_section m_lock;
  HANDLE m_ended;
  HANDLE m_changed;  // auto-reset: set on every event
  std::vector<ProgressSample> m_progress;
  std::vector<SessionResult> m_results;
  std::vector<int32_t> m_crashes;
  std::vector<std::string> m_qos;
};

std::wstring CurrentDir();
bool ReadWholeFile(const std::wstring& path, std::string& data);
bool WriteWholeFile(const std::wstring& path, const std::string& data);
bool FileExistsW(const std::wstring& path);
uint64_t FileSizeW(const std::wstring& path);
// The engine folder a test executable copies the stand-in library into.
std::wstring TestEngineFolder();
// Lines of the stand-in's call log (beside the library); ClearCallLog empties it.
std::vector<std::string> ReadCallLog();
void ClearCallLog();
// The names of the engine calls in the log, in order ("CreateSession", ...).
std::vector<std::string> CallNames();
