// The install stage: launcher check, its install step and the countdown
// (UI thread).
#include "app/stage_install_game.h"

#include <memory>
#include <utility>

#include "app/folder_grant.h"
#include "app/held_launcher.h"
#include "app/main_view.h"
#include "app/mini_manager.h"
#include "app/ui_language.h"
#include "bus/comm_center.h"
#include "common/json_text.h"
#include "bus/report_messages.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/scoped_handle.h"

namespace {

Logger& Log() { return StageLog(); }

// Only this game id, compared as text with the configured one, makes RunInstalledExe start the
// launcher's install step.
constexpr wchar_t kInstallingGameId[] = L"55555";

// Fills one data report with the action name and its extra text and hands it to invoke_service;
// the success report goes with an empty extra text.
void SendReport(const char* action, const std::string& extContent) {
  auto report = std::make_shared<i_service_data_report>();
  report->action = action;
  report->ext_content = extContent;
  invoke_service(report);
}

// The extra text of a missing-launcher report: error -1 with its message, progress 100 and speed
// 0, written as compact JSON.
std::string MissingLauncherDetails() {
  Json::Value details(Json::objectValue);
  details["error_code"] = -1;
  details["error_msg"] = "launcher exe not found";
  details["progress"] = 100;
  details["speed"] = 0;
  return json_compact_text(details);
}

}  // namespace

// For parameter P and source id 7 the result is "-i P /SourceId=7"; an empty source id leaves just
// "-i P".
std::wstring InstallCommandLine(const std::wstring& installParameter, const std::wstring& sourceId) {
  std::wstring commandLine = L"-i " + installParameter;
  if (!sourceId.empty()) commandLine += L" /SourceId=" + sourceId;
  return commandLine;
}

StageInstallGame::StageInstallGame(MiniManager* manager)
    : StageBase(manager, STAGE_INSTALL_GAME), CConfig(L"Quillrun.xml") {}

// A stage destroyed while its window still exists, as without UnInit, still takes that window
// down.
StageInstallGame::~StageInstallGame() {
  if (GetWnd()) Uninitialize();
}

void StageInstallGame::SetInputs(const StageInputs& inputs) {
  m_launcherPath = inputs.launcher_exe_path;
  m_installFolder = inputs.install_path;
  m_grantPlayerAfterInstall = inputs.grant_player_after_install;
  m_installParameter = inputs.install_param;
}

bool StageInstallGame::Init() {
  Log().LogT(L"[StageInstallGame::Init()][Init start]");
  // The game id stays text, and the source id defaults to empty, which InstallCommandLine then
  // leaves out.
  m_gameId = GetString(L"Quillrun\\Product\\GameID", L"2001446");
  m_sourceId = GetString(L"Quillrun\\GameParam\\SourceID", L"");
  m_installingText = GetLanguageText(L"TIPS_INSTALLING");
  // Without a manager there is no main window to drive, so Init fails before making its window.
  if (!m_manager) return false;
  m_mainWindow = m_manager->main_window();
  if (CreateWnd(true)) return true;
  Log().LogE(L"[StageInstallGame::Init()][window init failed]");
  return false;
}

void StageInstallGame::run() {
  SetCurrent();
  if (!m_manager || !m_mainWindow) {
    Log().LogE(L"[StageInstallGame::run()][no pManager or mainwindow]");
    return;
  }
  Log().LogT(L"[check installer]checking installed exe path: %s", m_launcherPath.c_str());
  // Held from the check until its start has returned: the file checked is
  // the file that runs.
  const ScopedHandle held =
      m_launcherPath.empty() ? ScopedHandle() : HoldLauncherUnchanged(m_launcherPath, Log());
  // The launcher is there, so the download counts as succeeded even if its install step then fails
  // to start; that failure is reported on its own.
  if (held.is_valid()) {
    SendReport("download_success", std::string());
    if (RunInstalledExe()) {
      GrantPlayerAfterInstallStep();
      StartCountdown();
    }
    return;
  }
  // No launcher path or no held file: the failure report and text go out, the bar is reset to 0
  // and the controller gets one failure.
  SendReport("download_failed", MissingLauncherDetails());
  Log().LogT(L"[check installer]installed exe not found");
  m_mainWindow->ShowInstallFailText(GetLanguageText(L"TIPS_LAUNCHER_MISSING"));
  m_mainWindow->SetPercentText(L"0");
  m_mainWindow->SetProgress(0);
  EndStage(WM_STAGE_FAILED, ERR_LAUNCHER_EXE_MISSING, 0);
}

void StageInstallGame::GrantPlayerAfterInstallStep() {
  if (!m_grantPlayerAfterInstall) return;
  if (OpenProtectedFolderToPlayer(m_installFolder, Log())) {
    Log().LogT(L"[StageInstallGame]the player may now modify %s", m_installFolder.c_str());
  }
}

void StageInstallGame::StartCountdown() {
  m_countdown = kCountdownSeconds;
  m_countdownStart = m_clock();
  m_counting = true;
  if (SetTimer(GetWnd(), kCountdownTimerId, kCountdownPeriodMs, nullptr)) return;
  // Without its timer the stage would never end: it fails instead.
  const DWORD error = GetLastError();
  Log().LogE(L"[StageInstallGame::run()][countdown timer not set][error %d]", static_cast<int>(error));
  EndStage(WM_STAGE_FAILED, static_cast<WPARAM>(kExitCountdownTimerFailed), static_cast<LPARAM>(error));
}

void StageInstallGame::OnCountdownTimer() {
  if (!m_counting) return;
  // The clock decides, not the number of timer messages: anyone may post
  // one. Whole periods by rounding, so that a tick a little early or late
  // counts as its own. The sixth tick ends it, as the five shown seconds
  // have passed.
  const DWORD periods = (m_clock() - m_countdownStart + kCountdownPeriodMs / 2) / kCountdownPeriodMs;
  if (periods > static_cast<DWORD>(kCountdownSeconds)) {
    m_countdown = 0;
    EndStage(WM_STAGE_SUCCEEDED, 0, 0);
    return;
  }
  const int32_t shown =
      periods == 0 ? kCountdownSeconds : kCountdownSeconds + 1 - static_cast<int32_t>(periods);
  m_countdown = kCountdownSeconds - static_cast<int32_t>(periods);
  m_percentText = L"100";
  m_mainWindow->SetInfoText(m_installingText);
  m_mainWindow->SetProgress(100);
  m_mainWindow->SetPercentText(m_percentText);
  m_mainWindow->SetTimeLeft(shown);
}

void StageInstallGame::EndStage(UINT msg, WPARAM code, LPARAM detail) {
  // One outcome per stage: whatever comes after it is too late.
  m_counting = false;
  if (GetWnd()) KillTimer(GetWnd(), kCountdownTimerId);
  if (m_ended) {
    Log().LogE(L"[StageInstallGame]stage already ended, message 0x%X dropped", msg);
    return;
  }
  m_ended = true;
  // m_ended stays set even when no controller takes the message, so a later outcome is still
  // dropped.
  if (!PostToManager(msg, code, detail)) Log().LogE(L"[StageInstallGame]no controller for message 0x%X", msg);
}

void StageInstallGame::SetClockForTest(Clock clock) {
  m_clock = clock ? std::move(clock) : Clock(&GetTickCount);
}

bool StageInstallGame::RunInstalledExe() {
  // Any other game id needs no install step: it counts as started, so the folder grant and the
  // countdown still follow.
  if (m_gameId != kInstallingGameId) return true;
  std::wstring commandLine = InstallCommandLine(m_installParameter, m_sourceId);
  Log().LogT(L"create process %s %s", m_launcherPath.c_str(), commandLine.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The command line goes as a writable buffer, which CreateProcessW needs; the child inherits no
  // handles and gets default startup settings.
  if (CreateProcessW(m_launcherPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    // Never waited for: the handles are not needed.
    const ScopedHandle thread(process.hThread);
    const ScopedHandle launched(process.hProcess);
    return true;
  }
  const DWORD error = GetLastError();
  // Returning false after EndStage keeps run from granting the folder or starting the countdown.
  if (m_mainWindow) m_mainWindow->ShowInstallFailText(GetLanguageText(L"TIPS_INSTALL_START_FAILED"));
  Log().LogE(L"[StageInstallGame]install step not started[error %lu]", error);
  EndStage(WM_STAGE_FAILED, ERR_INSTALL_PROCESS_FAILED, 0);
  return false;
}

void StageInstallGame::OnMessageFailed(UINT msg) {
  (void)msg;
  // Any failed stage message goes to the manager unchanged; which message failed is not passed on.
  if (m_manager) m_manager->OnStageHandlerFailed();
}

void StageInstallGame::OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  // The stage's outcomes go to the controller's queue; its window hears
  // only its countdown's timer, which repaints and reads the clock.
  if (wnd != GetWnd() || msg != WM_TIMER || wParam != kCountdownTimerId) return;
  // Without the manager's window or the main window no tick is handled, so the countdown never
  // advances and the stage posts no outcome.
  if (!m_manager || !m_manager->GetWnd() || !m_mainWindow) {
    Log().LogE(L"[StageInstallGame::OnRecvWndMsg()][no m_pManager or mainwindow]");
    return;
  }
  OnCountdownTimer();
}

bool StageInstallGame::UnInit() {
  Log().LogT(L"[StageInstallGame::UnInit()][start]");
  // Clearing m_counting first makes any tick that still arrives do nothing, so OnCountdownTimer
  // cannot end the stage after UnInit.
  m_counting = false;
  if (GetWnd()) {
    Log().LogT(L"[StageInstallGame::UnInit()][destory window]");
    Uninitialize();
  }
  Log().LogT(L"[StageInstallGame::UnInit()][end]");
  return true;
}
