// StageDownloadFile: the download stage. Loads the download engine, runs one
// engine session at a time into the install folder, turns the engine's
// callbacks (on its own threads) into messages of the stage's hidden window,
// drives the main window's download panel from them, retries failures a
// configured number of times and tells the manager the outcome.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/download_reports.h"
#include "app/download_ui_state.h"
#include "app/engine_event_queue.h"
#include "app/engine_host.h"
#include "app/error_code_table.h"
#include "app/exit_codes.h"
#include "app/pebrix_engine.h"
#include "app/session_figures.h"
#include "app/stage_base.h"
#include "app/vorn_wnd_msg_processor.h"
#include "common/config.h"

class MainView;

// The stage's hidden window hears one message of its own: a wake-up that
// carries nothing (wParam and lParam 0). What the engine reports waits in
// the stage's queue; the window's message only says that something does.
constexpr UINT WM_SESSION_EVENTS = 0x46A;
// The stage's range of message ids. Anything in it but a plain wake-up
// comes from outside and is dropped.
constexpr UINT kFirstSessionMessage = 0x464;
constexpr UINT kLastSessionMessage = WM_SESSION_EVENTS;
// The stage takes its queue also on this timer's rounds: events whose
// wake-up the window refused (its queue was full) still arrive.
constexpr UINT_PTR kEventRoundTimerId = 2;
constexpr UINT kEventRoundMs = 1000;

// The most retries the RetryTimes setting can ask for, and the pause before
// each: a failure that repeats at once (no engine) must not spin.
constexpr int32_t kMaxDownloadRetries = 10;
constexpr DWORD kRetryPauseMs = 2000;

class StageDownloadFile : public StageBase, public CConfig, public VornWndMsgProcessor {
 public:
  // engineFolder: where "PebrixProxy.dll" lies; empty means "pebrix"
  // beside the executable.
  explicit StageDownloadFile(MiniManager* manager, std::wstring engineFolder = std::wstring());
  ~StageDownloadFile() override;

  bool Init() override;
  bool UnInit() override;
  void run() override;

  // The install folder comes from the controller before Init.
  void SetInputs(const StageInputs& inputs) override { m_downloadDir = inputs.install_path; }
  std::wstring GetGameExePath() const override;
  void RetryDownload() override;
  bool RetryCanMend() const override { return !m_libraryMissing; }
  void StopDownload() override;
  bool SetSpeedLimit(int32_t limitKbps) override;
  // Pause and resume the running session; nothing without one.
  void PauseDownload() override;
  void ResumeDownload() override;

  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The stage's messages drive the run: the controller decides what a failed one ends.
  void OnMessageFailed(UINT msg) override;

  void SetDownloadState(DownloadUiState state);
  const std::wstring& GetDownloadDir() const { return m_downloadDir; }

  // Observers for tests.
  int32_t session_id() const { return m_sessionId; }
  DownloadUiState ui_state() const { return m_uiState; }
  int32_t retries_left() const { return m_retryTimes; }
  void SetRetryPauseForTest(DWORD ms) { m_retryPauseMs = ms; }
  double display_percent() const { return m_displayPercent; }
  const ErrorCodeTable& error_table() const { return m_errorTable; }
  size_t events_waiting(EngineEvent::Kind kind) { return m_events.Count(kind); }
  // The sink the engine calls for the current session (made when no session
  // has started yet), so a test hands the stage records as the engine does.
  PVPebrix::SessionEvent& SinkForTest();
  // While set, every wake-up of the stage's window is refused, as a full
  // message queue refuses it. Any thread.
  void RefuseWakeForTest(bool refuse) { InterlockedExchange(&m_refuseWakeForTest, refuse ? 1 : 0); }
  // While set, Init finds the timer of its event rounds refused.
  void RefuseTimerForTest(bool refuse) { m_refuseTimerForTest = refuse; }

 private:
  class SessionSink;
  friend class SessionSink;

  void LoadConfig();
  void LoadErrorCodeTable();
  // Loads what is still missing of the engine; kept across retries.
  bool LoadDownloader();
  // 0 once a session runs, else the stage's error code.
  int32_t StartDownLoadClient(const std::wstring& folder);
  // Stops and destroys the current session, if any; its id becomes 0.
  void ClearSession(DWORD waitMs);
  // Posts the wake-up to the stage's window; false when refused. Any thread.
  bool WakeOwnWindow();
  // Handles every event waiting in the queue, oldest first.
  void TakeEngineEvents();
  void OnEngineEvent(EngineEvent& event);
  // A message of the stage's range that the stage did not post.
  void DropForeignMessage(UINT msg);
  // False when the script is longer than the engine takes (logged).
  bool GetInstallScript(std::string& script);
  // A failure a retry cannot mend (`retryable` false) ends the stage at once.
  void OnDownloadFailed(const std::wstring& text, WPARAM code, LPARAM detail, bool retryable = true);
  // The retry goes to the manager once the pause is over.
  void RequestRetryAfterPause(WPARAM code, LPARAM detail);
  void OnRetryPauseOver();
  // The same percent shown for more than 10 seconds, by the tick count.
  bool IsProgressStalled(double percent);
  void ShowProgress(const SessionProgress& record);
  void OnSessionResult(uint32_t generation, const SessionResult& result);
  void OnStartFailure(const EngineEvent& event);
  void OnSessionCrash(uint32_t generation, int32_t sessionId);
  // True for the first outcome (a failure, the final success or a crash) of
  // the session; a later one of the same session is logged and false.
  bool TakeOutcome(uint32_t generation, const wchar_t* what);
  void ReportDownloadEvent(const std::string& action, const Json::Value& extra);
  // The figures of the last progress record of the download; zeros before
  // the first.
  DownloadFigures Figures();

  // Engine-thread side, called by the session's sink.
  void OnEngineProgress(uint32_t generation, const SessionProgress* progress);
  void OnEngineResult(uint32_t generation, const SessionResult* result);
  void OnEngineCrash(uint32_t generation, int32_t sessionId);
  void OnEngineQosData(const SessionQosData* data);

  std::wstring m_downloadDir;
  double m_displayPercent = 0;
  MainView* m_mainWindow = nullptr;
  std::wstring m_downloadingText;
  std::wstring m_pausedText;
  bool m_isLauncher = false;
  std::wstring m_exeName;
  EngineHost m_engineHost;
  int32_t m_sessionId = 0;
  int32_t m_retryTimes = 0;
  DWORD m_retryPauseMs = kRetryPauseMs;
  bool m_retryPending = false;
  WPARAM m_retryCode = 0;
  LPARAM m_retryDetail = 0;
  int32_t m_downProgress = 0;
  double m_lastSpeed = 0;  // shown; the reports take each session's own
  int32_t m_lastTimeLeft = 0;
  int32_t m_gameId = 0;
  int32_t m_channelId = 0;
  int32_t m_branchId = 0;
  int64_t m_versionId = 0;
  bool m_veskGame = false;
  std::wstring m_proxy;
  std::wstring m_repoUri;
  DownloadUiState m_uiState = kUiIdle;
  // Shown in place of "Initializing" from a failure until the next try
  // downloads.
  std::wstring m_retryingText;
  // The engine's library could not be loaded at all.
  bool m_libraryMissing = false;
  StallDetector m_stall;
  ErrorCodeTable m_errorTable;

  // The current session's sink and its generation; a new session gets a
  // new one. Sinks of earlier sessions are kept until the engine is
  // released: an engine that calls one late finds it still there.
  std::unique_ptr<SessionSink> m_sink;
  std::vector<std::unique_ptr<SessionSink>> m_retiredSinks;
  uint32_t m_generation = 0;
  // What the engine reported, waiting for the UI thread, and the figures
  // the reports carry.
  EngineEventQueue m_events;
  SessionFigures m_figures;
  volatile LONG m_refuseWakeForTest = 0;
  bool m_refuseTimerForTest = false;
  // The session whose outcome was taken; every session has its own
  // generation, so a retry's new session starts without one.
  bool m_outcomeTaken = false;
  uint32_t m_outcomeGeneration = 0;
  // The messages of the stage's range that came from outside, one bit each.
  uint32_t m_foreignMessagesLogged = 0;
};
