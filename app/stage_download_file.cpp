// The download stage: engine session, retries, stop and the outcome to the
// manager. Everything here runs on the UI thread except the sink's
// callbacks, which only note the figures, queue what the engine reported,
// wake the stage's window and (crash, QoS data) report.
#include "app/stage_download_file.h"

#include <utility>

#include "app/exit_codes.h"
#include "app/failure_texts.h"
#include "app/install_script.h"
#include "app/main_view.h"
#include "app/mini_manager.h"
#include "app/session_figures.h"
#include "app/session_params.h"
#include "app/ui_language.h"
#include "bus/comm_center.h"
#include "bus/login_messages.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

Logger& Log() { return StageLog(); }

constexpr size_t kMessageUnits = 260;
constexpr UINT_PTR kRetryTimerId = 1;

std::wstring CutMessage(const std::wstring& text) {
  return text.size() < kMessageUnits ? text : text.substr(0, kMessageUnits - 1);
}

std::wstring PercentText(double percent) { return StringPrintfW(L"%.0f", percent); }

}  // namespace

// The engine's callbacks for one session, marked with the session's
// generation. Kept until the engine is released, although after
// DestroySession the engine should call it no more.
class StageDownloadFile::SessionSink : public PVPebrix::SessionEvent {
 public:
  SessionSink(StageDownloadFile* stage, uint32_t generation) : m_stage(stage), m_generation(generation) {}
  ~SessionSink() = default;

  void OnSessionProgress(const SessionProgress* progress) override {
    Guard([&] { m_stage->OnEngineProgress(m_generation, progress); });
  }
  void OnSessionResult(const SessionResult* result) override {
    Guard([&] { m_stage->OnEngineResult(m_generation, result); });
  }
  void OnSessionCrash(int32_t sessionId) override {
    Guard([&] { m_stage->OnEngineCrash(m_generation, sessionId); });
  }
  void OnSessionQosData(const SessionQosData* data) override {
    Guard([&] { m_stage->OnEngineQosData(data); });
  }

 private:
  // Exceptions must not cross into the engine's frames.
  template <typename Body>
  void Guard(Body body) {
    try {
      body();
    } catch (const std::exception& e) {
      Log().LogE(L"engine callback failed: %S", e.what());
    } catch (...) {
      Log().LogE(L"engine callback failed");
    }
  }

  StageDownloadFile* m_stage;
  uint32_t m_generation;
};

StageDownloadFile::StageDownloadFile(MiniManager* manager, std::wstring engineFolder)
    : StageBase(manager, STAGE_DOWNLOAD_FILE),
      CConfig(L"Quillrun.xml"),
      m_engineHost(Log(), engineFolder.empty() ? DefaultEngineFolder() : std::move(engineFolder)),
      m_events(Log()) {
  m_events.SetWake([this] { return WakeOwnWindow(); });
}

StageDownloadFile::~StageDownloadFile() {
  // Normally UnInit did this; otherwise the engine must stop calling the
  // sink before the sink goes.
  m_engineHost.Unload(m_sessionId);
  if (GetWnd()) Uninitialize();
}

bool StageDownloadFile::Init() {
  Log().LogT(L"Init");
  LoadConfig();
  if (!CreateWnd(false)) {
    // The controller ends the run: a stage that cannot start never runs.
    Log().LogE(L"ExitWithError , msg: %s", L"init window failed");
    return false;
  }
  if (m_refuseTimerForTest || !SetTimer(GetWnd(), kEventRoundTimerId, kEventRoundMs, nullptr)) {
    // Without its rounds an event whose wake-up was refused would wait for
    // good: the stage does not start.
    Log().LogE(L"SetTimer for the engine events failed[%lu]", m_refuseTimerForTest ? 0ul : GetLastError());
    Uninitialize();
    return false;
  }
  m_mainWindow = m_manager ? m_manager->main_window() : nullptr;
  if (m_mainWindow) m_mainWindow->SetInfoText(GetLanguageText(L"TXT_INITIALIZING"));
  LoadErrorCodeTable();
  return true;
}

void StageDownloadFile::LoadConfig() {
  Log().LogT(L"LoadConfig");
  m_gameId = GetInt(L"Quillrun\\Product\\GameID", 55555);
  m_downProgress = GetInt(L"Quillrun\\UISetting\\DownProgress", 90);
  m_downloadingText = GetLanguageText(L"TIPS_DOWNLOADING");
  m_pausedText = GetLanguageText(L"TXT_DOWNLOAD_PAUSED");
  // Default 1 here, while the folder stage's reading of it defaults to 0.
  m_isLauncher = GetInt(L"Quillrun\\GameParam\\IsLauncher", 1) != 0;
  m_exeName = GetString(L"Quillrun\\GameParam\\ExeName", L"launcher.exe");
  m_channelId = GetInt(L"Quillrun\\Pebrix\\ChannelID", 2000);
  m_branchId = GetInt(L"Quillrun\\Pebrix\\BranchID", 1);
  m_versionId = GetVersionID();
  m_retryTimes = GetInt(L"Quillrun\\Pebrix\\RetryTimes", 3);
  if (m_retryTimes > kMaxDownloadRetries) {
    Log().LogE(L"RetryTimes %d bounded to %d", static_cast<int>(m_retryTimes),
               static_cast<int>(kMaxDownloadRetries));
    m_retryTimes = kMaxDownloadRetries;
  }
  m_veskGame = GetInt(L"Quillrun\\Pebrix\\VeskGame", 0) != 0;
  m_proxy = GetString(L"Quillrun\\Pebrix\\Proxy", L"");
  m_repoUri = GetString(L"Quillrun\\Pebrix\\RepoUri", L"");
}

void StageDownloadFile::LoadErrorCodeTable() {
  // The language the start-up resolved from the same setting.
  const std::wstring configured = GetString(L"Quillrun\\UISetting\\Language", kDefaultUiLanguage);
  m_errorTable =
      ::LoadErrorCodeTable(PathJoin(GetExeDir(), L"error_code.json"), ResolveUiLanguage(configured), Log());
}

void StageDownloadFile::run() {
  SetCurrent();
  if (!LoadDownloader()) {
    if (GetWnd()) m_events.AddStartFailure(m_generation, EngineEvent::kLoadFailed, ERR_ENGINE_LOAD_FAILED);
    return;
  }
  // A retry's start tells where the session it replaces had got to; the new
  // session's own figures start from zeros.
  const DownloadFigures previous = Figures();
  const int32_t startError = StartDownLoadClient(m_downloadDir);
  if (startError != 0) {
    if (GetWnd()) m_events.AddStartFailure(m_generation, EngineEvent::kStartFailed, startError);
    return;
  }
  invoke_service(MakeDownloadEventReport("start_download", Json::Value(), previous));
}

bool StageDownloadFile::LoadDownloader() { return m_engineHost.LoadDownloader(); }

bool StageDownloadFile::GetInstallScript(std::string& script) {
  return BuildInstallScript(GetExeDir(), *this, m_manager ? m_manager->exe_name() : std::string(),
                            m_isLauncher, Log(), script) != InstallScriptRead::kTooLong;
}

int32_t StageDownloadFile::StartDownLoadClient(const std::wstring& folder) {
  if (!m_engineHost.engine()) {
    Log().LogE(L"downloader module null");
    return ERR_CREATE_SESSION_FAILED;
  }
  Log().LogT(L"StartDownLoadClient, download_dir:%s", folder.c_str());
  SessionSettings settings;
  settings.channel_id = m_channelId;
  settings.game_id = m_gameId;
  settings.branch_id = m_branchId;
  settings.version_id = m_versionId;
  settings.vesk_game = m_veskGame;
  settings.download_dir = folder;
  settings.work_dir = m_engineHost.engine_folder();
  WideToUtf8String(m_proxy, settings.proxy);
  WideToUtf8String(m_repoUri, settings.repo_uri);
  // Cut, it would be a broken script; the engine would run part of it.
  if (!GetInstallScript(settings.install_script)) return kExitInstallScriptTooLong;
  std::unique_ptr<SessionParams> params = NewSessionParams();
  if (!FillSessionParams(settings, params.get())) Log().LogE(L"session parameter cut to its field");
  invoke_service(std::make_shared<i_service_get_login_info>());

  // The previous session is gone (destroyed by a retry or never created);
  // its sink stays until the engine is released. The figures stay too
  // until the new session reports its own.
  if (m_sink) m_retiredSinks.push_back(std::move(m_sink));
  m_sink.reset(new SessionSink(this, ++m_generation));
  m_figures.Follow(m_generation);
  m_sessionId = m_engineHost.StartSession(*params, m_sink.get(), m_manager ? m_manager->limit_speed() : 0);
  if (m_sessionId <= 0) {
    Log().LogE(L"create session failed[%d]", m_sessionId);
    return ERR_CREATE_SESSION_FAILED;
  }
  Log().LogT(L"create session success[%d]", m_sessionId);
  return 0;
}

// ---- engine threads ----

void StageDownloadFile::OnEngineProgress(uint32_t generation, const SessionProgress* progress) {
  if (!progress) return;
  m_figures.OnProgress(generation, *progress);
  m_events.AddProgress(generation, *progress);
}

void StageDownloadFile::OnEngineResult(uint32_t generation, const SessionResult* result) {
  if (!result) return;
  Log().LogT(L"OnSessionResult, result:%d, error_code:%d, step:%d", result->result, result->error_code,
             result->step);
  if (result->result == kSessionResultNothing) return;
  m_events.AddResult(generation, *result);
}

void StageDownloadFile::OnEngineCrash(uint32_t generation, int32_t sessionId) {
  Log().LogTA("[VersionMgr]OnSessionCrash, session_id:%d", sessionId);
  invoke_service(MakeCrashReport(Figures()));
  m_events.AddCrash(generation, sessionId);
}

void StageDownloadFile::OnEngineQosData(const SessionQosData* data) {
  if (!data) return;
  Log().LogTA("[VersionMgr]OnSessionQosData, report_type:%d, report_data:%s", data->report_type,
              data->report_data);
  if (data->report_type != 0) return;
  std::shared_ptr<i_service_data_report> report = MakeEngineFiguresReport(data->report_data, Figures());
  if (report) invoke_service(report);
}

bool StageDownloadFile::WakeOwnWindow() {
  if (m_refuseWakeForTest) return false;
  const HWND wnd = GetWnd();
  return wnd && PostMessageW(wnd, WM_SESSION_EVENTS, 0, 0) != FALSE;
}

DownloadFigures StageDownloadFile::Figures() { return m_figures.Snapshot(); }

// ---- UI thread ----

void StageDownloadFile::OnMessageFailed(UINT msg) {
  (void)msg;
  if (m_manager) m_manager->OnStageHandlerFailed();
}

void StageDownloadFile::OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (wnd != GetWnd()) return;
  if (msg >= kFirstSessionMessage && msg <= kLastSessionMessage &&
      (msg != WM_SESSION_EVENTS || wParam != 0 || lParam != 0)) {
    DropForeignMessage(msg);
    if (msg != WM_SESSION_EVENTS) return;
  }
  if (!m_mainWindow) {
    m_events.Clear();  // nothing to show them in
    return;
  }
  switch (msg) {
    case WM_SESSION_EVENTS:
      TakeEngineEvents();
      return;
    case WM_TIMER:
      if (wParam == kRetryTimerId) OnRetryPauseOver();
      if (wParam == kEventRoundTimerId) TakeEngineEvents();
      return;
    default:
      return;
  }
}

void StageDownloadFile::DropForeignMessage(UINT msg) {
  // Only the wake-up is the stage's own, and it carries nothing; the rest
  // comes from another program and names nothing the stage has. Said once
  // for each message: a flood must not flood the log.
  const uint32_t bit = 1u << (msg - kFirstSessionMessage);
  if (m_foreignMessagesLogged & bit) return;
  m_foreignMessagesLogged |= bit;
  Log().LogE(L"message 0x%X not from this stage dropped; later ones unlogged", msg);
}

void StageDownloadFile::TakeEngineEvents() {
  EngineEvent event;
  while (m_events.Take(event)) OnEngineEvent(event);
}

void StageDownloadFile::OnEngineEvent(EngineEvent& event) {
  switch (event.kind) {
    case EngineEvent::kProgress:
      // Progress of a session a retry or a stop has replaced is stale.
      if (event.generation == m_generation) ShowProgress(*event.progress);
      return;
    case EngineEvent::kResult:
      OnSessionResult(event.generation, *event.result);
      return;
    case EngineEvent::kCrash:
      OnSessionCrash(event.generation, event.session_id);
      return;
    case EngineEvent::kStartFailed:
    case EngineEvent::kLoadFailed:
      OnStartFailure(event);
      return;
  }
}

void StageDownloadFile::OnStartFailure(const EngineEvent& event) {
  if (event.generation != m_generation) {
    Log().LogT(L"start failure of a stopped download dropped[%d]", static_cast<int>(event.code));
    return;
  }
  const bool loading = event.kind == EngineEvent::kLoadFailed;
  Log().LogE(loading ? L"load download client failed[%d, %d]" : L"start download client failed[%d, %d]",
             static_cast<int>(event.code), 0);
  // A retry would read the same script and refuse it again, or miss the
  // same library: only a new copy of the downloader mends that.
  m_libraryMissing = loading && !m_engineHost.module_loaded();
  const bool retryable = !m_libraryMissing && event.code != kExitInstallScriptTooLong;
  OnDownloadFailed(ComponentFailureText(loading ? ComponentFailure::kLoad : ComponentFailure::kStart),
                   static_cast<WPARAM>(event.code), 0, retryable);
}

bool StageDownloadFile::TakeOutcome(uint32_t generation, const wchar_t* what) {
  // A session ends once: a crash notice after its failure would spend a
  // second retry, one after its success would report a failed download.
  if (m_outcomeTaken && m_outcomeGeneration == generation) {
    Log().LogE(L"%s of a session whose outcome was taken dropped", what);
    return false;
  }
  m_outcomeTaken = true;
  m_outcomeGeneration = generation;
  return true;
}

void StageDownloadFile::OnSessionCrash(uint32_t generation, int32_t sessionId) {
  // An engine may give a new session the id of the one a retry replaced:
  // only the sink's generation tells the two apart.
  if (generation != m_generation || sessionId != m_sessionId) {
    Log().LogT(L"crash of a replaced session dropped[%d]", static_cast<int>(sessionId));
    return;
  }
  if (!TakeOutcome(generation, L"crash notice")) return;
  Log().LogE(L"download session crash[%d, %d]", static_cast<int>(ERR_ENGINE_CRASHED),
             static_cast<int>(sessionId));
  OnDownloadFailed(ComponentFailureText(ComponentFailure::kCrash), ERR_ENGINE_CRASHED,
                   static_cast<LPARAM>(sessionId));
}

void StageDownloadFile::OnSessionResult(uint32_t generation, const SessionResult& result) {
  if (generation != m_generation) {
    Log().LogT(L"result of a replaced session dropped[%d, %d]", result.error_code, result.step);
    return;
  }
  const bool endsSession = result.result != kSessionResultSuccess || result.step == kSessionStepInstalling;
  if (endsSession && !TakeOutcome(generation, L"result")) return;
  if (result.result != kSessionResultSuccess) {
    Log().LogE(L"download session failed[%d, %d]", result.error_code, result.step);
    const WPARAM code = static_cast<WPARAM>(static_cast<uint32_t>(result.error_code));
    OnDownloadFailed(GetErrorMessage(m_errorTable, static_cast<uint32_t>(result.error_code),
                                     static_cast<uint32_t>(result.step), Log()),
                     code, static_cast<LPARAM>(result.step));
    return;
  }
  Log().LogT(L"download session success[%d, %d]", 0, result.step);
  if (result.step == kSessionStepInstalling) PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
  SetDownloadState(kUiFinished);
}

void StageDownloadFile::OnDownloadFailed(const std::wstring& text, WPARAM code, LPARAM detail,
                                         bool retryable) {
  std::wstring shown = CutMessage(text);
  if (retryable && m_retryTimes > 0) {
    --m_retryTimes;
    shown = RetryingText(m_retryTimes);
    // Until the next try downloads, the view says it is retrying and shows
    // no figures of the failed one.
    m_retryingText = shown;
    m_uiState = kUiInitializing;
    m_stall.Reset();
    if (m_mainWindow) m_mainWindow->ShowDownloadState(kUiInitializing, m_retryingText);
    RequestRetryAfterPause(code, detail);
  } else {
    PostToManager(WM_STAGE_FAILED, code, detail);
    SetDownloadState(kUiIdle);
    invoke_service(MakeDownloadFailedReport(shown, Figures()));
  }
  if (m_mainWindow) m_mainWindow->ShowInstallFailText(shown);
}

void StageDownloadFile::RequestRetryAfterPause(WPARAM code, LPARAM detail) {
  if (!GetWnd() || m_retryPauseMs == 0 || !SetTimer(GetWnd(), kRetryTimerId, m_retryPauseMs, nullptr)) {
    PostToManager(WM_DOWNLOAD_RETRY, code, detail);
    return;
  }
  Log().LogT(L"retry in %u ms", static_cast<unsigned>(m_retryPauseMs));
  m_retryPending = true;
  m_retryCode = code;
  m_retryDetail = detail;
}

void StageDownloadFile::OnRetryPauseOver() {
  KillTimer(GetWnd(), kRetryTimerId);
  if (!m_retryPending) return;
  m_retryPending = false;
  PostToManager(WM_DOWNLOAD_RETRY, m_retryCode, m_retryDetail);
}

void StageDownloadFile::ClearSession(DWORD waitMs) {
  if (!m_engineHost.engine()) {
    Log().LogT(L"downloader handle null");
    return;
  }
  if (m_sessionId <= 0) return;
  Log().LogT(L"clear pre session [%d]", m_sessionId);
  m_engineHost.StopAndDestroySession(m_sessionId, waitMs);
  m_sessionId = 0;
}

void StageDownloadFile::RetryDownload() {
  Log().LogT(L"RetryDownload, pre session id[%d]", m_sessionId);
  ClearSession(0);
  run();
}

void StageDownloadFile::StopDownload() {
  Log().LogT(L"StopDownload, pre session id[%d]", m_sessionId);
  // Results and progress of the stopped session still queued are stale: a
  // failure among them must not retry after the stop.
  ++m_generation;
  // A retry still waiting for its pause is dropped with the download.
  m_retryPending = false;
  if (GetWnd()) KillTimer(GetWnd(), kRetryTimerId);
  // The engine gets a moment to wind the session down before it goes.
  ClearSession(1000);
  ReportDownloadEvent("cancel_download", Json::Value());
}

bool StageDownloadFile::UnInit() {
  Log().LogT(L"UnInit");
  Log().LogT(L"unload down loader");
  if (m_engineHost.engine() || m_engineHost.module_loaded()) {
    m_engineHost.Unload(m_sessionId);
    m_sessionId = 0;
  }
  // The engine calls no sink any more: what it reported and nobody took
  // yet goes with them.
  m_sink.reset();
  m_retiredSinks.clear();
  m_events.Clear();
  m_retryPending = false;
  if (GetWnd()) {
    KillTimer(GetWnd(), kRetryTimerId);
    KillTimer(GetWnd(), kEventRoundTimerId);
    Uninitialize();
  }
  return true;
}

PVPebrix::SessionEvent& StageDownloadFile::SinkForTest() {
  if (!m_sink) {
    m_sink.reset(new SessionSink(this, m_generation));
    m_figures.Follow(m_generation);
  }
  return *m_sink;
}

std::wstring StageDownloadFile::GetGameExePath() const {
  // The controller's name, when it has one, wins over the stage's setting.
  std::wstring exeName = m_exeName;
  if (m_manager && !m_manager->exe_name().empty()) Utf8ToWideString(m_manager->exe_name(), exeName);
  return m_downloadDir + (m_isLauncher ? L"\\" : L"\\launcher\\") + exeName;
}

bool StageDownloadFile::SetSpeedLimit(int32_t limitKbps) {
  if (!m_engineHost.engine() || m_sessionId <= 0) return false;
  m_engineHost.engine()->SetSpeedLimit(m_sessionId, limitKbps);
  return true;
}

void StageDownloadFile::PauseDownload() {
  if (!m_engineHost.engine() || m_sessionId <= 0) return;
  m_engineHost.engine()->PauseSession(m_sessionId);
  SetDownloadState(kUiPaused);
}

void StageDownloadFile::ResumeDownload() {
  if (!m_engineHost.engine() || m_sessionId <= 0) return;
  m_engineHost.engine()->ResumeSession(m_sessionId);
  SetDownloadState(kUiDownloading);
}

void StageDownloadFile::ReportDownloadEvent(const std::string& action, const Json::Value& extra) {
  invoke_service(MakeDownloadEventReport(action, extra, Figures()));
}

// ---- the download panel ----

void StageDownloadFile::SetDownloadState(DownloadUiState state) {
  if (state == m_uiState) return;
  m_uiState = state;
  if (!m_mainWindow) return;
  std::wstring infoText;
  if (state == kUiInitializing)
    infoText = m_retryingText.empty() ? GetLanguageText(L"TXT_INITIALIZING") : m_retryingText;
  if (state == kUiDownloading || state == kUiInstalling) m_retryingText.clear();
  if (state == kUiDownloading) infoText = m_downloadingText;
  if (state == kUiPaused) infoText = m_pausedText;
  // A state without running figures starts the stall timing afresh.
  if (state == kUiIdle || state == kUiPaused || state == kUiFinished || state == kUiInstalling)
    m_stall.Reset();
  m_mainWindow->ShowDownloadState(state, infoText);
}

bool StageDownloadFile::IsProgressStalled(double percent) {
  return m_stall.IsProgressStalled(percent, GetTickCount());
}

void StageDownloadFile::ShowProgress(const SessionProgress& record) {
  if (record.speed > 0) m_lastSpeed = record.speed;
  if (record.remain_time > 0) m_lastTimeLeft = record.remain_time;
  const double percent = DisplayPercent(record.step, record.progress, m_downProgress);
  m_displayPercent = percent;
  if (record.action == 0) {
    switch (record.step) {
      case kSessionStepInitializing:
        SetDownloadState(kUiInitializing);
        break;
      case kSessionStepDownloading:
        if (m_uiState != kUiPaused) SetDownloadState(kUiDownloading);
        break;
      case kSessionStepInstalling:
        SetDownloadState(kUiInstalling);
        m_mainWindow->ShowInstallStep(GetLanguageText(L"TIPS_INSTALLING"), PercentText(percent),
                                      static_cast<double>(record.total_size));
        break;
      default:
        break;
    }
  }
  if (m_uiState != kUiDownloading) return;
  const uint32_t bar = static_cast<uint32_t>(percent);
  if (IsProgressStalled(percent)) {
    m_mainWindow->ShowStalledProgress(bar);
    return;
  }
  ProgressFigures figures;
  figures.percent_text = PercentText(percent);
  figures.speed = m_lastSpeed;
  figures.bar = bar;
  figures.time_left = m_lastTimeLeft;
  figures.finished = static_cast<double>(record.finished_size);
  figures.total = static_cast<double>(record.total_size);
  m_mainWindow->ShowProgressFigures(m_downloadingText, figures);
}
