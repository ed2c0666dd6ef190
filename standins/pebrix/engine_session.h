// One download session of the stand-in engine: fetches the repository's
// manifest and files on its own worker thread into the download folder,
// verifies every file's MD5 and reports through the session's sink. The
// control operations may be called from any thread.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "app/pebrix_engine.h"
#include "common/critical_section.h"
#include "common/scoped_handle.h"
#include "repo_manifest.h"

namespace standin {

// The stand-in's own error codes in SessionResult::error_code.
constexpr int32_t kErrManifestFetch = 30001;
constexpr int32_t kErrManifestFormat = 30002;
constexpr int32_t kErrNetwork = 30003;
constexpr int32_t kErrWriteFile = 30004;
constexpr int32_t kErrChecksum = 30005;
constexpr int32_t kErrSize = 30006;

struct SessionInputs {
  std::string repo_uri;
  std::wstring download_dir;
  // The work folder's plan file; its keys override the repository's.
  std::map<std::string, std::string> plan;
};

class EngineSession {
 public:
  EngineSession(int32_t id, SessionInputs inputs);
  // Stops and waits for the worker: no callback follows the destructor.
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  void SetSink(PVPebrix::SessionEvent* sink);
  void Start();
  void Pause();
  void Resume();
  void Stop();
  void SetSpeedLimit(int32_t limitKbps);

 private:
  enum class Outcome { kDone, kStopped, kFailed, kCrashed };
  struct Transfer;

  static unsigned __stdcall ThreadMain(void* self);
  void Run();
  Outcome RunSteps();
  Outcome DownloadFile(const RepoFile& file, Transfer& transfer);
  Outcome FetchInto(const RepoFile& file, const std::wstring& partPath, Transfer& transfer);
  Outcome AfterBytes(Transfer& transfer, DWORD bytes);
  Outcome CheckFaults(Transfer& transfer);
  // Sleeps while paused; true when the session is being stopped.
  bool WaitWhilePaused();
  bool Stopping();
  void ThrottleFor(Transfer& transfer, DWORD bytes);
  void EmitProgress(int32_t step, double progress, Transfer* transfer);
  void EmitResult(int32_t result, int32_t step, int32_t errorCode);
  void EmitQos(int32_t result, int32_t errorCode, const std::string& errorMessage);
  std::string TargetVersionId() const;
  Outcome Fail(int32_t step, int32_t errorCode, const std::string& message);
  PVPebrix::SessionEvent* Sink();

  const int32_t m_id;
  SessionInputs m_inputs;
  FaultPlan m_plan;
  RepoManifest m_manifest;
  critical_section m_lock;
  ScopedHandle m_wake;  // manual reset: set on resume and stop, reset on pause
  ScopedHandle m_thread;
  unsigned m_threadId = 0;
  PVPebrix::SessionEvent* m_sink = nullptr;
  bool m_paused = false;
  bool m_stopping = false;
  int32_t m_limitKbps = 0;
  uint32_t m_limitGeneration = 0;
  DWORD m_startTick = 0;
  DWORD m_downloadStartTick = 0;
  int32_t m_maxSpeed = 0;
  uint64_t m_transferred = 0;
  int32_t m_lastStepLogged = 0;
};

}  // namespace standin
