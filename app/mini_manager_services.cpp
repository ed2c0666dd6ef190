// The controller's bus services and broadcasts, and the operations the
// windows call.
#include <json/json.h>

#include "app/auto_run.h"
#include "app/exit_codes.h"
#include "app/game_id.h"
#include "app/mini_manager.h"
#include "common/cmdline.h"
#include "common/json_text.h"
#include "common/text_convert.h"
#include "report/cfg_mgr.h"

namespace {

// Builds the button settings as compact JSON: every button gets close_wnd and visible set to 1,
// and only the logout confirm button also carries click_msg, which OnTipsWndMsg reads nothing
// from.
std::string TipsButtonParam(bool confirmLogout) {
  Json::Value param(Json::objectValue);
  if (confirmLogout) param["click_msg"] = "confirm_logout_msg";
  param["close_wnd"] = 1;
  param["visible"] = 1;
  return json_compact_text(param);
}

}  // namespace

// Three request services and four broadcasts; each handler only forwards to a member of this
// controller, so the bus reaches the controller through these registrations alone.
void MiniManager::SubscribeBus() {
  register_message_service<i_service_get_mini_game_info>(
      [this](const std::shared_ptr<i_service_get_mini_game_info>& msg) { OnGetMiniGameInfo(msg); });
  register_message_service<i_service_show_not_login_tips>(
      [this](const std::shared_ptr<i_service_show_not_login_tips>& msg) { ShowNotLoginTips(msg); });
  register_message_service<i_service_show_logout_tips>(
      [this](const std::shared_ptr<i_service_show_logout_tips>& msg) { ShowLogoutTips(msg); });
  subscribe_message_broadcast<i_broadcast_tips_wnd_msg>(
      [this](const std::shared_ptr<i_broadcast_tips_wnd_msg>& msg) { OnTipsWndMsg(msg); });
  subscribe_message_broadcast<i_broadcast_login_success>(
      [this](const std::shared_ptr<i_broadcast_login_success>& msg) { OnLoginSuccess(msg); });
  subscribe_message_broadcast<i_broadcast_logout_success>(nullptr);
  subscribe_message_broadcast<i_broadcast_repo_info_update>(
      [this](const std::shared_ptr<i_broadcast_repo_info_update>& msg) { OnRepoInfoUpdate(msg); });
}

void MiniManager::OnGetMiniGameInfo(const std::shared_ptr<i_service_get_mini_game_info>& msg) {
  uint64_t gameId = 0;
  if (!ParseGameId(game_id_, gameId)) {
    // A broken setting must not stop the start-up: the game id reads as 0.
    logger_.LogE(L"[MiniManager::OnGetMiniGameInfo]GameID is not a decimal number in range: %s",
                 game_id_.c_str());
  }
  msg->game_id = gameId;
  // Each key falls back to the value after it when unset: branch 1, version 0, login-pack flag 0.
  msg->branch_id = config_.GetInt(L"Quillrun\\Pebrix\\BranchID", 1);
  msg->version_id = config_.GetInt(L"Quillrun\\Pebrix\\VersionID", 0);
  msg->need_login_pack_cfg = config_.GetInt(L"Quillrun\\Pebrix\\NeedLogin", 0);
  // Default 0 here, while the controller's own reading of it defaults to 1.
  msg->is_for_launcher = config_.GetInt(L"Quillrun\\GameParam\\IsLauncher", 0);
  msg->mini_need_size = config_.GetMinNeedBytes();
  msg->promote_id.clear();
  WideToUtf8String(promote_id_, msg->promote_id);
}

void MiniManager::ShowNotLoginTips(const std::shared_ptr<i_service_show_not_login_tips>& msg) {
  (void)msg;
  // Going through RunCommand means no tips appear once the quit has started; this box has only a
  // confirm button, which closes the overlay.
  RunCommand(L"ShowNotLoginTips", [this] {
    WarningTipsInfo info;
    info.content = u8"\u8bf7\u5148\u767b\u5f55\u8d26\u53f7\uff0c\u518d\u8fdb\u884c\u4e0b\u8f7d\uff01";
    info.confirm_param = TipsButtonParam(false);
    ShowTips(info.to_string());
  });
}

void MiniManager::ShowLogoutTips(const std::shared_ptr<i_service_show_logout_tips>& msg) {
  (void)msg;
  // Both buttons close the overlay; only confirm adds the click message.
  RunCommand(L"ShowLogoutTips", [this] {
    WarningTipsInfo info;
    info.content = u8"\u662f\u5426\u786e\u8ba4\u6ce8\u9500\u5f53\u524d\u767b\u5f55\u8d26\u53f7\uff1f";
    info.cancel_param = TipsButtonParam(false);
    info.confirm_param = TipsButtonParam(true);
    ShowTips(info.to_string());
  });
}

void MiniManager::ShowTips(const std::string& recordJson) {
  // The tips overlay attaches to the main window; while that has no window
  // nothing is shown.
  if (tips_wnd_ && tips_wnd_->AttachToParent(GetMainWindowHandle())) tips_wnd_->ShowTips(recordJson);
}

void MiniManager::OnTipsWndMsg(const std::shared_ptr<i_broadcast_tips_wnd_msg>& msg) {
  // The buttons' own settings do the work (closing the overlay); no click
  // message, "confirm_logout_msg" included, asks anything of the controller.
  (void)msg;
}

void MiniManager::OnLoginSuccess(const std::shared_ptr<i_broadcast_login_success>& msg) {
  logger_.LogT(L"login success, uin %llu", static_cast<unsigned long long>(msg->uin));
}

void MiniManager::OnRepoInfoUpdate(const std::shared_ptr<i_broadcast_repo_info_update>& msg) {
  (void)msg;
  // Drops the broadcast's content and runs the same path the windows use.
  OnRepoInfoUpdate();
}

void MiniManager::OnRepoInfoUpdate() {
  // Nothing happens unless the folder stage is current, so an update during the download or later
  // is ignored.
  ForwardToStage(L"RecheckPath", STAGE_SELECT_DIR, [](StageBase& stage) { stage.RecheckPath(); });
}

// The first ignored command is logged by name; command_after_quit_logged_ keeps every later one
// silent. StageCallScope counts the call, so stages released inside it are held until the
// outermost call ends, and a folder restart asked for inside it is posted only then.
void MiniManager::RunCommand(const wchar_t* name, const std::function<void()>& command) {
  // The window can be shown again during the quit's delay (the tray, a
  // second instance); a click then must not start anything.
  if (quit_started_) {
    if (!command_after_quit_logged_) {
      command_after_quit_logged_ = true;
      logger_.LogT(L"[MiniManager]quit started, %s and every later command ignored", name);
    }
    return;
  }
  StageCallScope call(*this);
  command();
}

// Windows reach the controller here; it adds nothing to RunCommand.
void MiniManager::RunWindowCommand(const wchar_t* name, const std::function<void()>& command) {
  RunCommand(name, command);
}

// The inner lambda captures name, type and call by reference; RunCommand runs it before returning,
// while they still exist. When the current stage is of another type, or there is none, the call is
// dropped without a log.
void MiniManager::ForwardToStage(const wchar_t* name, StageType type,
                                 const std::function<void(StageBase&)>& call) {
  RunCommand(name, [&] {
    if (StageBase* stage = CurrentStageOf(type)) call(*stage);
  });
}

void MiniManager::RequestClose() {
  RunCommand(L"RequestClose", [this] {
    // Only during download or install can leaving cost anything, so only then may the question be
    // asked; any other phase quits at once, with no auto-run set.
    if (phase_ == STAGE_DOWNLOAD_FILE || phase_ == STAGE_INSTALL_GAME) {
      // A silent run's window is never shown: a question there would hold
      // the run for an answer nobody can give (a close from outside).
      if (need_close_notify_ && GetMainWindowHandle() && !IsSilentInstall()) {
        main_window_->ShowExitInstallationTips(true);
        return;
      }
      ExitAtPhase();
      return;
    }
    Quit();
  });
}

// OnStageSuceess parks an install success that arrives while the exit question is open; declining
// the question queues that success again through ReportStageEnd, so the run moves on to the
// completed stage. With nothing parked, declining does nothing.
void MiniManager::OnExitQuestionDeclined() {
  RunCommand(L"OnExitQuestionDeclined", [this] {
    if (!install_done_while_asking_) return;
    install_done_while_asking_ = false;
    if (StageBase* stage = CurrentStageOf(STAGE_INSTALL_GAME))
      ReportStageEnd(*stage, WM_STAGE_SUCCEEDED, 0, 0);
  });
}

void MiniManager::OnUserExit() {
  RunCommand(L"OnUserExit", [this] { ExitAtPhase(); });
}

// Reached from the close button (no question asked) and from the user's exit. Only the install and
// completed phases turn auto-run on; leaving at folder choice or download does not.
void MiniManager::ExitAtPhase() {
  logger_.LogT(L"[MiniManager::OnUserExit()]enter");
  switch (phase_) {
    case STAGE_SELECT_DIR:
      logger_.LogT(L"[MiniManager::OnUserExit()]quit at selectdir");
      break;
    case STAGE_DOWNLOAD_FILE:
      logger_.LogT(L"[MiniManager::OnUserExit()]quit while download");
      break;
    case STAGE_INSTALL_GAME:
      logger_.LogT(L"[MiniManager::OnUserExit()]quit while install");
      SetAutoRun(true);
      break;
    case STAGE_COMPLETED:
      logger_.LogT(L"[MiniManager::OnUserExit()]quit at completed");
      SetAutoRun(true);
      break;
    default:
      break;
  }
  Quit();
}

void MiniManager::SetDownloadSpeedLimit(int32_t limit) {
  // Without a running session the next one picks limit_speed_ up.
  ForwardToStage(L"SetDownloadSpeedLimit", STAGE_DOWNLOAD_FILE,
                 [limit](StageBase& stage) { stage.SetSpeedLimit(limit); });
}

// The value is stored before forwarding, so a download session started later also gets it; the
// nested RunCommand only raises the call count to two for its duration.
void MiniManager::ChangeSpeedLimit(int32_t limit) {
  RunCommand(L"ChangeSpeedLimit", [this, limit] {
    limit_speed_ = limit;
    SetDownloadSpeedLimit(limit);
  });
}

void MiniManager::PauseDownload() {
  ForwardToStage(L"PauseDownload", STAGE_DOWNLOAD_FILE, [](StageBase& stage) { stage.PauseDownload(); });
}

void MiniManager::ResumeDownload() {
  ForwardToStage(L"ResumeDownload", STAGE_DOWNLOAD_FILE, [](StageBase& stage) { stage.ResumeDownload(); });
}

// No current stage at all ends the run as an error; a current stage of another type ignores the
// click.
void MiniManager::OnClickStartGameBtn() {
  RunCommand(L"OnClickStartGameBtn", [this] {
    if (!current_stage_) {
      logger_.LogE(L"[MiniManager::OnClickStartGameBtn][CurrentStage null,now exit]");
      PostErrorQuit();
      return;
    }
    if (StageBase* stage = CurrentStageOf(STAGE_COMPLETED)) stage->RestartGame();
  });
}

void MiniManager::OnClickRestartBtn() {
  RunCommand(L"OnClickRestartBtn", [this] {
    logger_.LogT(L"[MiniManager]OnClickRestartBtn");
    // The package info is requested again first; RequestSelectDirRestart posts the restart when
    // the window exists, and OnSelectDirRestart waits until no stage call runs, so the folder
    // stage starts after this command returns.
    if (cfg_mgr_) cfg_mgr_->ReqPkgInfo();
    RequestSelectDirRestart();
  });
}

void MiniManager::ConfirmInstallDir() {
  ForwardToStage(L"ConfirmInstallDir", STAGE_SELECT_DIR,
                 [this](StageBase& stage) { ConfirmFolderOf(stage); });
}

void MiniManager::ConfirmFolderOf(StageBase& stage) {
  // Only a folder that passes the recheck moves the window to the installing view before the stage
  // confirms it.
  if (stage.RecheckPath()) {
    if (main_window_) main_window_->SwitchToInstalling();
    stage.DoSureDir();
    return;
  }
  // The folder stays shown with its reason, and the install button waits
  // for a folder that passes.
  stage.UpdatePathState(false);
  // A silent run has nobody to pick another folder: it ends as a failure
  // instead of waiting hidden for a click that cannot come.
  if (IsSilentInstall()) {
    logger_.LogE(L"[MiniManager::ConfirmInstallDir()][install folder unusable in a silent run]");
    // Set before PostErrorQuit: a failing quit step replaces only a zero code, so this one stays.
    SetExitCode(kExitInstallDirUnusable);
    PostErrorQuit();
  }
}

void MiniManager::ShowInstallDirSetting() {
  ForwardToStage(L"ShowInstallDirSetting", STAGE_SELECT_DIR,
                 [](StageBase& stage) { stage.UpdatePathState(true); });
}

void MiniManager::BrowseForInstallDir(HWND owner) {
  ForwardToStage(L"BrowseForInstallDir", STAGE_SELECT_DIR,
                 [owner](StageBase& stage) { stage.BrowseForFolder(owner); });
}

void MiniManager::SetGameAutoRun(bool autoRun) {
  // Like the setters below, ignored once the quit has started; the stage reads it from
  // MakeStageInputs when it is next created.
  RunCommand(L"SetGameAutoRun", [this, autoRun] { game_auto_run_ = autoRun; });
}

void MiniManager::ReadUserInstallPara() {
  RunCommand(L"ReadUserInstallPara", [this] {
    user_install_para_ = config_.GetString(L"Quillrun\\GameParam\\UserInstallPara", L"");
  });
}

void MiniManager::ClearUserInstallPara() {
  RunCommand(L"ClearUserInstallPara", [this] { user_install_para_.clear(); });
}

void MiniManager::KeepInstallDirOnExit() {
  RunCommand(L"KeepInstallDirOnExit", [this] { keep_install_dir_ = true; });
}

void MiniManager::CancelInstallOnExit() {
  RunCommand(L"CancelInstallOnExit", [this] { keep_install_dir_ = false; });
}

void MiniManager::RecordInstallDir(const std::wstring& dir, bool created,
                                   const std::vector<MadeFolder>& madeParents) {
  // True when removal was already allowed and dir matches install_path_ ignoring case, so
  // recording the same folder again keeps it removable.
  const bool madeBefore = remove_install_dir_ && lstrcmpiW(install_path_.c_str(), dir.c_str()) == 0;
  // Only a folder this run created replaces the parent list and identity; an unreadable identity
  // leaves it never removed.
  if (created) {
    made_parents_ = madeParents;
    install_dir_identity_ = ReadFolderIdentity(dir);
    if (!install_dir_identity_.known) {
      const DWORD error = GetLastError();
      logger_.LogE(L"[MiniManager][RecordInstallDir][identity unreadable, never removed][dir %s][error %d]",
                   dir.c_str(), static_cast<int>(error));
    }
  }
  // Example: "D:\G" created with a readable identity gives true; a later call for "d:\g" with
  // created false gives true via madeBefore and keeps the parents; a call for another folder with
  // created false gives false and clears them.
  remove_install_dir_ = (created && install_dir_identity_.known) || madeBefore;
  if (!remove_install_dir_) made_parents_.clear();
}
