// The stage machine: stages are started by type and report their end
// through the controller's queue of reports, which a wake-up posted to its
// hidden window has the message loop take. UI thread.
#include "app/auto_run.h"
#include "app/exit_codes.h"
#include "app/mini_manager.h"
#include "app/stage_factory.h"
#include "app/ui_language.h"
#include "app/ui_seams.h"
#include "common/cmdline.h"

void MiniManager::SetStageFactory(StageFactory factory) { stage_factory_ = std::move(factory); }

void MiniManager::MakeCurrent(StageBase* stage) {
  if (starting_stage_.get() == stage) {
    // The stage it replaces (a failed completed stage) is released here.
    ReleaseStage(std::move(current_stage_));
    current_stage_ = std::move(starting_stage_);
  }
  // The phase follows the last stage that made itself current, also one the
  // controller does not hold (a stage run on its own).
  phase_ = stage->GetStageType();
}

StageInputs MiniManager::MakeStageInputs() const {
  StageInputs inputs;
  inputs.install_path = install_path_;
  inputs.launcher_exe_path = launcher_exe_path_;
  inputs.install_param = user_install_para_;
  inputs.game_auto_run = game_auto_run_;
  inputs.grant_player_after_install = install_dir_protected_;
  return inputs;
}

void MiniManager::StartStage(StageType type) {
  if (quit_started_) {
    logger_.LogE(L"[MiniManager]quit started, stage of type %d not started", static_cast<int>(type));
    return;
  }
  DropPendingStageReports();
  std::unique_ptr<StageBase> stage = stage_factory_ ? stage_factory_(type, this) : CreateStage(type, this);
  if (!stage) {
    logger_.LogE(L"[MiniManager]no stage of type %d", static_cast<int>(type));
    PostErrorQuit();
    return;
  }
  stage->SetInputs(MakeStageInputs());
  StageBase* started = stage.get();
  starting_stage_ = std::move(stage);
  StageCallScope call(*this);
  if (!started->Init()) {
    // A stage that could not start would run half made (without its window
    // nothing it posts arrives): the run ends here instead.
    logger_.LogE(L"[MiniManager]stage of type %d failed to start, the run ends", static_cast<int>(type));
    ReleaseStage(std::move(starting_stage_));
    SetExitCode(kExitStageStartFailed);
    PostErrorQuit();
    return;
  }
  started->run();
  // A stage whose run did not make itself current still belongs to the run.
  if (starting_stage_.get() == started) MakeCurrent(started);
}

StageBase* MiniManager::CurrentStageOf(StageType type) const {
  return current_stage_ && current_stage_->GetStageType() == type ? current_stage_.get() : nullptr;
}

void MiniManager::RemoveCurrentStage() {
  if (!current_stage_) return;
  current_stage_->UnInit();
  ReleaseStage(std::move(current_stage_));
  DropPendingStageReports();
}

void MiniManager::ReleaseStage(std::unique_ptr<StageBase> stage) {
  if (stage && stage_calls_running_ > 0) held_stages_.push_back(std::move(stage));
}

void MiniManager::DropPendingStageReports() {
  while (!stage_reports_.empty()) {
    logger_.LogE(L"[MiniManager]dropped message 0x%X of a finished stage", stage_reports_.front().msg);
    stage_reports_.pop_front();
  }
}

bool MiniManager::ReportStageEnd(const StageBase& stage, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!GetWnd()) return false;
  stage_reports_.push_back(StageReport{stage.serial(), msg, wParam, lParam});
  if (!refuse_stage_wake_for_test_ && PostMessageW(GetWnd(), WM_STAGE_REPORTED, 0, 0)) return true;
  const DWORD error = GetLastError();
  // The report stays queued: the timer takes it once the queue has room.
  logger_.LogE(L"[MiniManager]wake-up for a stage report refused[%lu], taken by timer", error);
  if (!SetTimer(GetWnd(), kStageReportTimerId, USER_TIMER_MINIMUM, nullptr)) {
    logger_.LogE(L"[MiniManager]SetTimer for the stage reports failed[%lu]: taken with the next message",
                 GetLastError());
  }
  return true;
}

void MiniManager::OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)wnd;
  (void)lParam;
  try {
    switch (msg) {
      case WM_STAGE_REPORTED:
        TakeStageReports();
        break;
      case WM_TIMER:
        if (wParam != kStageReportTimerId) break;
        KillTimer(GetWnd(), kStageReportTimerId);
        TakeStageReports();
        break;
      case WM_STAGE_SUCCEEDED:
      case WM_STAGE_FAILED:
      case WM_DOWNLOAD_RETRY:
        DropForeignStageMessage(msg);
        break;
      case WM_RESTART_SELECT_DIR:
        OnSelectDirRestart();
        break;
      default:
        break;
    }
    // Reports and a restart whose wake-up and timer were both refused come
    // with whatever message the window handles next.
    if (!stage_reports_.empty()) TakeStageReports();
    if (select_dir_restart_pending_ && msg != WM_RESTART_SELECT_DIR) OnSelectDirRestart();
  } catch (const std::exception& e) {
    logger_.LogE(L"[MiniManager::OnRecvWndMsg]exception %S", e.what());
    OnStageHandlerFailed();
  } catch (...) {
    logger_.LogE(L"[MiniManager::OnRecvWndMsg]unknown exception");
    OnStageHandlerFailed();
  }
}

void MiniManager::TakeStageReports() {
  // A handler may start or remove stages, which clears the queue, or run a
  // nested message loop that takes the rest: take one report at a time.
  while (!stage_reports_.empty()) {
    const StageReport report = stage_reports_.front();
    stage_reports_.pop_front();
    try {
      OnStageReport(report);
    } catch (const std::exception& e) {
      logger_.LogE(L"[MiniManager::OnStageReport]exception %S", e.what());
      OnStageHandlerFailed();
    } catch (...) {
      logger_.LogE(L"[MiniManager::OnStageReport]unknown exception");
      OnStageHandlerFailed();
    }
  }
}

void MiniManager::OnStageReport(const StageReport& report) {
  if (!current_stage_ || current_stage_->serial() != report.stage_serial) {
    logger_.LogE(L"[MiniManager]message 0x%X of a stage that is not current dropped", report.msg);
    return;
  }
  if (quit_started_) {
    OnStageMessageAfterQuit(report.msg, report.wParam);
    return;
  }
  switch (report.msg) {
    case WM_STAGE_SUCCEEDED:
      OnStageSuceess();
      break;
    case WM_STAGE_FAILED:
      OnStageFailed(report.wParam, report.lParam);
      break;
    case WM_DOWNLOAD_RETRY:
      OnDownloadFileRetry();
      break;
    default:
      break;
  }
}

void MiniManager::DropForeignStageMessage(UINT msg) {
  // Only a stage's own report moves the run; a window message names no
  // stage. Said once for each message: a flood must not flood the log.
  const uint32_t bit = 1u << (msg - kFirstStageMessage);
  if (foreign_stage_messages_logged_ & bit) return;
  foreign_stage_messages_logged_ |= bit;
  logger_.LogE(L"[MiniManager]stage message 0x%X that no stage reported dropped; later ones unlogged", msg);
}

void MiniManager::OnStageHandlerFailed() {
  // The stage machine is in no known state: the message that would move the
  // run on may never come, and the window would be left half started.
  logger_.LogE(L"[MiniManager]a stage handler failed, the run ends");
  // A failure decided earlier keeps its code.
  if (exit_code_ == 0) SetExitCode(kExitStageHandlerFailed);
  if (IsSilentInstall() || quit_started_) {
    PostErrorQuit();
    return;
  }
  // Everything stops before the box: nothing of the run acts while it is
  // open, and the run ends when the player has read it.
  BeginQuit();
  ShowMessageBox(nullptr, GetLanguageText(L"TIPS_INTERNAL_ERROR").c_str(),
                 GetLanguageText(L"TXT_ERROR_TITLE").c_str(), MB_OK | MB_ICONERROR);
  ArmDelayedQuit();
}

void MiniManager::OnStageMessageAfterQuit(UINT msg, WPARAM wParam) {
  // The completed stage's success only ends the run, which has already
  // started to end (a silent run's completed stage quits right after it
  // posts it): nothing is lost. Any other message would have started
  // something or decided the outcome.
  if (msg == WM_STAGE_SUCCEEDED && CurrentStageOf(STAGE_COMPLETED)) {
    logger_.LogT(L"[MiniManager]quit started, success of the completed stage needs nothing more");
    return;
  }
  logger_.LogE(L"[MiniManager]quit started, stage message 0x%X dropped", msg);
  if (msg != WM_STAGE_FAILED) return;
  SetExitCode(FailureCodeOf(current_stage_->GetStageType(), wParam));
}

int32_t MiniManager::FailureCodeOf(StageType type, WPARAM wParam) const {
  const int32_t code = static_cast<int32_t>(wParam);
  switch (type) {
    case STAGE_DOWNLOAD_FILE:
      return FailureExitCode(code, kExitDownloadFailedWithoutCode);
    case STAGE_INSTALL_GAME:
      return FailureExitCode(code, kExitInstallFailedWithoutCode);
    case STAGE_COMPLETED:
      return FailureExitCode(code, kExitLaunchFailedWithoutCode);
    default:
      return exit_code_;
  }
}

MiniManager::StageCallScope::StageCallScope(MiniManager& manager) : m_manager(manager) {
  ++m_manager.stage_calls_running_;
}

MiniManager::StageCallScope::~StageCallScope() {
  if (--m_manager.stage_calls_running_ != 0) return;
  // No call into a stage runs any more: the stages removed meanwhile go.
  m_manager.held_stages_.clear();
  // A restart asked for during the call runs once the call is over.
  if (m_manager.select_dir_restart_pending_ && m_manager.GetWnd()) m_manager.PostSelectDirRestart();
}

void MiniManager::PostSelectDirRestart() {
  if (!refuse_stage_wake_for_test_ && PostMessageW(GetWnd(), WM_RESTART_SELECT_DIR, 0, 0)) return;
  // The restart stays pending: the timer, or any message the window
  // handles before it, runs it.
  logger_.LogE(L"[MiniManager]restart of the folder step refused[%lu], taken by timer", GetLastError());
  if (!SetTimer(GetWnd(), kStageReportTimerId, USER_TIMER_MINIMUM, nullptr)) {
    logger_.LogE(L"[MiniManager]SetTimer for the restart failed[%lu]: run with the next message",
                 GetLastError());
  }
}

void MiniManager::RequestSelectDirRestart() {
  if (!GetWnd()) {
    StartSelectDir();
    return;
  }
  if (select_dir_restart_pending_) return;
  select_dir_restart_pending_ = true;
  PostSelectDirRestart();
}

void MiniManager::OnSelectDirRestart() {
  if (!select_dir_restart_pending_) return;
  if (quit_started_) {
    select_dir_restart_pending_ = false;
    logger_.LogE(L"[MiniManager]quit started, restart of the folder step dropped");
    return;
  }
  // Still inside a stage's call (a nested message loop): the call's end
  // posts the restart again.
  if (stage_calls_running_ > 0) return;
  select_dir_restart_pending_ = false;
  StartSelectDir();
}

void MiniManager::OnDownloadFileRetry() {
  StageBase* stage = CurrentStageOf(STAGE_DOWNLOAD_FILE);
  if (!stage) return;
  logger_.LogE(L"[MiniManager::OnDownloadFileRetry]");
  stage->RetryDownload();
}

void MiniManager::StartSelectDir() {
  main_window_->UpdateMask(1);
  main_window_->ShowInstallPathLayout(true);
  main_window_->ShowSettingButton(true);
  main_window_->ShowBottomLayout(true);
  main_window_->HideInstallingLayout();
  main_window_->ShowStartGameBtn(false, false);
  StartStage(STAGE_SELECT_DIR);
}

void MiniManager::OnStageSuceess() {
  switch (current_stage_->GetStageType()) {
    case STAGE_SELECT_DIR:
      install_path_ = current_stage_->GetInstallPath();
      RemoveCurrentStage();
      main_window_->ShowInstallPathLayout(false);
      main_window_->ShowBottomLayout(false);
      main_window_->ShowSettingButton(false);
      main_window_->ShowStartGameBtn(false, true);
      main_window_->ShowInstallingLayout();
      if (!independent_run_win_) main_window_->ShowStartGameBtn(true, false);
      StartStage(STAGE_DOWNLOAD_FILE);
      break;
    case STAGE_DOWNLOAD_FILE:
      SetAutoRun(true);
      launcher_exe_path_ = current_stage_->GetGameExePath();
      RemoveCurrentStage();
      StartStage(STAGE_INSTALL_GAME);
      // A question asked during the download no longer says what happens.
      main_window_->RewordExitQuestion();
      OnDownloadSuccess();
      break;
    case STAGE_INSTALL_GAME:
      if (main_window_->ExitQuestionOpen()) {
        logger_.LogT(L"[MiniManager::OnStageSuceess][install done, waiting for the exit question]");
        install_done_while_asking_ = true;
        return;
      }
      RemoveCurrentStage();
      if (need_check_install_ && !CheckInstall()) {
        logger_.LogE(L"[MiniManager::OnStageSuceess][install no checkinstall failed]");
        // The game is not where the install should have put it: not a success.
        EndRunWithMessage(kExitInstallCheckFailed, L"TIPS_INSTALL_NOT_FOUND");
        return;
      }
      // The install succeeded; set before the completed stage runs, so that
      // a launch failure its run reports (a silent run ends inside it) stays.
      SetExitCode(0);
      StartStage(STAGE_COMPLETED);
      if (independent_run_win_) {
        main_window_->HideInstallingLayout();
        main_window_->ShowStartGameBtn(true, true);
        main_window_->ShowSettingButton(false);
        main_window_->ShowBottomLayout(false);
        main_window_->ShowExitInstallationTips(false);
      }
      break;
    case STAGE_COMPLETED:
      RemoveCurrentStage();
      SetExitCode(0);
      Quit();
      break;
    default:
      break;
  }
}

void MiniManager::OnStageFailed(WPARAM wParam, LPARAM lParam) {
  logger_.LogE(L"[MiniManager::OnStageFailed]wParam:%d, lParam:%d", static_cast<int>(wParam),
               static_cast<int>(lParam));
  phase_ = STAGE_COMPLETED;
  StageType type = current_stage_->GetStageType();
  logger_.LogE(L"[MiniManager::OnStageFailed]current stage:%d", static_cast<int>(type));
  const int32_t code = FailureCodeOf(type, wParam);
  if (const wchar_t* key = UnmendableFailureText(*current_stage_, code)) {
    // "Download again" would only fail the same way: the player is told
    // what to do instead, and the run ends.
    RemoveCurrentStage();
    EndRunWithMessage(code, key);
    return;
  }
  main_window_->ShowInstallFailLayout();
  switch (type) {
    case STAGE_DOWNLOAD_FILE:
      logger_.LogE(L"[MiniManager::OnStageFailed]on download FAIL");
      launcher_exe_path_ = current_stage_->GetGameExePath();
      RemoveCurrentStage();
      SetExitCode(code);
      break;
    case STAGE_INSTALL_GAME:
      logger_.LogE(L"[MiniManager::OnStageFailed]on install FAIL");
      RemoveCurrentStage();
      SetExitCode(code);
      break;
    case STAGE_COMPLETED:
      logger_.LogE(L"[MiniManager::OnStageFailed]on start kiv FAIL");
      SetExitCode(code);
      break;
    default:
      logger_.LogE(L"[MiniManager::OnStageFailed]on unknown FAIL");
      break;
  }
  if (IsSilentInstall()) {
    logger_.LogE(L"[MiniManager::OnStageFailed]exit for silent install");
    PostErrorQuit();
  }
  if (GetMainWindowHandle()) main_window_->ShowAndActivate();
}

const wchar_t* MiniManager::UnmendableFailureText(const StageBase& stage, int32_t code) {
  const StageType type = stage.GetStageType();
  if (type == STAGE_DOWNLOAD_FILE && !stage.RetryCanMend()) return L"TIPS_ENGINE_LOAD_FAILED";
  // The repository holds no launcher: downloading again brings none either.
  if (type == STAGE_INSTALL_GAME && code == ERR_LAUNCHER_EXE_MISSING) return L"TIPS_LAUNCHER_MISSING";
  return nullptr;
}

void MiniManager::EndRunWithMessage(int32_t code, const wchar_t* key) {
  SetExitCode(code);
  if (IsSilentInstall() || quit_started_) {
    PostErrorQuit();
    return;
  }
  // Everything stops before the box, as for any end of the run; the run
  // ends once the player has read it.
  BeginQuit();
  ShowMessageBox(nullptr, GetLanguageText(key).c_str(), GetLanguageText(L"TXT_NOTICE").c_str(),
                 MB_OK | MB_ICONERROR);
  ArmDelayedQuit();
}

void MiniManager::SetExitCode(int32_t code) {
  logger_.LogT(L"[MiniManager]SetExitCode(%d)", code);
  exit_code_ = code;
}
