// MiniManager: the application controller, one per process, created by the
// entry point under shared ownership. It owns the windows, the settings
// stores, the reporter, the version query and the current stage; it runs
// the stage machine on messages posted to its hidden window, serves its bus
// services and ends the run. UI thread only, apart from the crash callback;
// the delayed-quit thread gets copies of what it needs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/folder_identity.h"
#include "app/program_windows.h"
#include "app/stage_base.h"
#include "app/vorn_wnd_msg_processor.h"
#include "app/window_owner.h"
#include "bus/control_base.h"
#include "bus/login_messages.h"
#include "bus/repo_messages.h"
#include "bus/tips_messages.h"
#include "common/config.h"
#include "common/logger.h"
#include "report/cfg_mgr_owner.h"

class CCfgMgr;
class QuillrunQos;

// The controller's own message: the retry button's restart of the folder
// step, run later from the message loop.
constexpr UINT WM_RESTART_SELECT_DIR = 0x51CC;

// The timer that takes the stages' reports, and runs a pending restart,
// when the hidden window refused their wake-up (its message queue was full).
constexpr UINT_PTR kStageReportTimerId = 1;

// One report of a stage, waiting for the message loop.
struct StageReport {
  uint32_t stage_serial;  // StageBase::serial of the stage that made it
  UINT msg;               // WM_STAGE_SUCCEEDED, WM_STAGE_FAILED or WM_DOWNLOAD_RETRY
  WPARAM wParam;
  LPARAM lParam;
};

// How long the quit waits before it closes the main window and ends the
// message loop: what still runs gets that time to wind down.
constexpr DWORD kQuitDelayMs = 1000;
// How often the delayed quit tries again when its WM_QUIT is refused.
constexpr DWORD kQuitRetryMs = 100;

// The most entries a picture or animation list of the settings may name.
constexpr int32_t kMaxPictureListEntries = 64;

// Builds the stage of a type for the controller; null for an unknown type.
using StageFactory = std::function<std::unique_ptr<StageBase>(StageType type, MiniManager* manager)>;

class MiniManager : public VornWndMsgProcessor,
                    public WindowOwner,
                    public control_base,
                    public std::enable_shared_from_this<MiniManager>,
                    public CfgMgrOwner {
 public:
  // makeWindows builds the windows the controller drives (the composition
  // root hands them in; app/ builds no window itself).
  explicit MiniManager(const ProgramWindowsFactory& makeWindows);
  ~MiniManager() override;
  MiniManager(const MiniManager&) = delete;
  MiniManager& operator=(const MiniManager&) = delete;

  // Start-up; the manager must be under shared ownership. False when the
  // hidden window cannot be created (the exit code then says so and nothing
  // else runs).
  bool Init();
  // The message loop of the UI thread, until the WM_QUIT of the program's
  // own quit (one before it is ignored). A loop that ends otherwise ends the
  // run with kExitMessageLoopEndedEarly, unless a failure decided the code.
  void Run();
  // Tests stand in for the kit's loop: it gets the quit gate and says
  // whether the quit ended it. Empty restores the kit's loop.
  using MessageLoopFunc = std::function<bool(const std::function<bool()>& quitBegun)>;
  void SetMessageLoopForTest(MessageLoopFunc loop) { message_loop_ = std::move(loop); }
  // Destroys the hidden window; after the message loop.
  void UnInit();

  bool CheckInstall();
  void LoadPicInfo();
  bool InitBugReport(std::weak_ptr<MiniManager> self);
  // Every setting Init reads, in its order; the ReportUri setting (UTF-8)
  // goes to reportUri.
  void ReadSettings(std::string& reportUri);

  // Stage machine.
  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void StartSelectDir();
  // A handler of a stage message threw: the run ends with its own code, a
  // windowed one after telling the player.
  void OnStageHandlerFailed();
  // A stage's report, queued and handled later from the message loop; it
  // counts only when its stage is still the current one then. False when
  // there is no hidden window (nothing is queued).
  bool ReportStageEnd(const StageBase& stage, UINT msg, WPARAM wParam, LPARAM lParam);
  // While set, the hidden window refuses the controller's wake-ups (the
  // reports' and the restart's), as a full message queue refuses them.
  void RefuseStageWakeForTest(bool refuse) { refuse_stage_wake_for_test_ = refuse; }
  void SetExitCode(int32_t code);
  int32_t GetExitCode() const { return exit_code_; }
  // Tests build fake stages; an empty factory restores the real stages.
  void SetStageFactory(StageFactory factory);
  // StageBase::SetCurrent: the stage being started becomes current_stage_
  // (a stage it replaces is released); phase_ takes its type.
  void MakeCurrent(StageBase* stage);

  // Bus services and broadcasts.
  void SubscribeBus();
  void OnGetMiniGameInfo(const std::shared_ptr<i_service_get_mini_game_info>& msg);
  void ShowNotLoginTips(const std::shared_ptr<i_service_show_not_login_tips>& msg);
  void ShowLogoutTips(const std::shared_ptr<i_service_show_logout_tips>& msg);
  void OnTipsWndMsg(const std::shared_ptr<i_broadcast_tips_wnd_msg>& msg);
  void OnLoginSuccess(const std::shared_ptr<i_broadcast_login_success>& msg);
  void OnRepoInfoUpdate(const std::shared_ptr<i_broadcast_repo_info_update>& msg);
  void OnRepoInfoUpdate() override;

  // Operations of the windows (WindowOwner). Each runs through RunCommand:
  // nothing acts once the quit has started. What acts on a stage goes to the
  // current stage when it is of the type that handles it, else does nothing.
  void RequestClose() override;
  void OnUserExit() override;
  void OnExitQuestionDeclined() override;
  bool IsInstalling() const override { return phase_ == STAGE_INSTALL_GAME; }
  void RunWindowCommand(const wchar_t* name, const std::function<void()>& command) override;
  // Applies the limit to the running download only.
  void SetDownloadSpeedLimit(int32_t limit) override;
  // The speed-limit dialog's choice: kept for the sessions still to come and
  // applied to the running one.
  void ChangeSpeedLimit(int32_t limit) override;
  void PauseDownload() override;
  void ResumeDownload() override;
  void OnClickStartGameBtn() override;
  void OnClickRestartBtn() override;
  // The install button: re-checks the folder stage's folder and confirms it.
  void ConfirmInstallDir() override;
  // The folder step's setting button shows and checks the chosen folder;
  // its browse button lets the player pick another.
  void ShowInstallDirSetting() override;
  void BrowseForInstallDir(HWND owner) override;
  // The player's choices at the install button.
  void SetGameAutoRun(bool autoRun) override;
  void ReadUserInstallPara() override;
  void ClearUserInstallPara() override;
  // The player's exit choice: the close button keeps the install folder for
  // the next run, the stop button cancels the download.
  void KeepInstallDirOnExit() override;
  void CancelInstallOnExit() override;
  // The folder stage confirmed dir, which it created now when created. A
  // folder an earlier attempt of this run made stays this run's.
  // madeParents are the folders above it that this run made, nearest first.
  void RecordInstallDir(const std::wstring& dir, bool created,
                        const std::vector<MadeFolder>& madeParents = std::vector<MadeFolder>());
  // The confirmed folder's list is the program's protected one (made now,
  // or left so by an earlier run): the install stage grants the player.
  void RecordInstallDirProtected(bool isProtected) { install_dir_protected_ = isProtected; }

  // Attribution and post-download registration (mini_manager_attribution.cpp).
  std::wstring GetPromoteID();
  void WritePromoteId();
  void OnDownloadSuccess();
  void WriteDistributeId();
  void RemoveInstallDir();
  // Whether quitting during the download removes the install folder: only
  // one this run created, and not after the player chose to close.
  bool WillRemoveInstallDir() const override { return remove_install_dir_ && !keep_install_dir_; }
  void ReportCrash(const std::string& text);

  // Quit and shutdown. The side effects of the quit sequence run once,
  // however many paths call Quit.
  void Quit() override;
  void PostErrorQuit();
  static DWORD WINAPI DelayedQuitThread(LPVOID record);
  // The delayed quit's next `count` posts of WM_QUIT are refused, as a full
  // message queue refuses them. Any thread.
  static void RefuseQuitPostsForTest(LONG count);
  DWORD quit_delay_ms() const override { return quit_delay_ms_; }
  // Tests end their runs without the real wait.
  void SetQuitDelayForTest(DWORD ms) { quit_delay_ms_ = ms; }

  // CfgMgrOwner.
  std::string GetRepoUri() const override { return repo_uri_; }
  int32_t GetNeedLoginSetting() override;

  void ShowMainWindow(bool activate) override;
  MainView* main_window() const { return main_window_.get(); }
  // The main window's window, or null while it does not exist.
  HWND GetMainWindowHandle() const;
  StageBase* current_stage() const { return current_stage_.get(); }
  CConfig& config() { return config_; }
  CConfig& local_config() { return local_config_; }
  CConfig& local_encry_config() { return local_encry_config_; }
  const std::shared_ptr<QuillrunQos>& qos() const { return qos_; }
  const std::shared_ptr<TipsView>& tips_wnd() const { return tips_wnd_; }
  CCfgMgr* cfg_mgr() const { return cfg_mgr_.get(); }
  bool quit_started() const override { return quit_started_; }

  // Settings read by Init.
  bool need_read_tx() const override { return need_read_tx_; }
  bool set_speed_visible() const override { return set_speed_visible_; }
  const std::wstring& user_web_url() const override { return user_web_url_; }
  const std::wstring& game_web_url() const override { return game_web_url_; }
  const std::wstring& child_web_url() const override { return child_web_url_; }
  const std::wstring& third_web_url() const override { return third_web_url_; }
  const std::wstring& bg_link() const override { return bg_link_; }
  const std::string& exe_name() const { return exe_name_; }
  // The limit a new download session starts with (0: none).
  int32_t limit_speed() const override { return limit_speed_; }

 private:
  // Tests set up what only Init and the stages reach (tests/app).
  friend struct MiniManagerTestAccess;

  // Members in the order of construction. Others read them through the
  // accessors above and change them only through the operations above.
  bool game_auto_run_ = false;
  bool need_read_tx_ = false;
  std::wstring user_web_url_;
  std::wstring game_web_url_;
  std::wstring child_web_url_;
  std::wstring third_web_url_;
  std::wstring ua_reg_exp_;
  std::wstring user_install_para_;
  std::unique_ptr<CCfgMgr> cfg_mgr_;
  std::shared_ptr<TipsView> tips_wnd_;
  std::unique_ptr<MainView> main_window_;
  std::unique_ptr<StageBase> current_stage_;
  int32_t phase_ = STAGE_NONE;
  Logger logger_{"MiniManager"};
  std::wstring install_path_;
  std::wstring launcher_exe_path_;
  std::wstring check_file_path_;
  bool is_installed_ = false;
  bool need_check_install_ = false;
  std::shared_ptr<QuillrunQos> qos_;
  CConfig config_;
  CConfig local_config_;
  CConfig local_encry_config_;
  int32_t business_id_ = 0;
  std::vector<std::wstring> pic_paths_;
  std::vector<std::wstring> animation_paths_;
  std::shared_ptr<CloseNotifyView> close_notify_wnd_;
  bool need_close_notify_ = false;
  // The install step ended while the exit question was open: the run waits
  // for the answer instead of starting the game under it.
  bool install_done_while_asking_ = false;
  bool independent_run_win_ = false;
  int32_t exit_code_ = 0;
  std::wstring game_id_;
  std::wstring bg_link_;
  bool set_speed_visible_ = true;
  int32_t limit_speed_ = 0;
  std::wstring launcher_cfg_path_;
  std::wstring promote_id_;
  std::wstring intl_game_id_;
  // Set by the folder stage alone: this run created the install folder, so a
  // cancelled download may remove it. No command of the window sets it.
  bool remove_install_dir_ = false;
  // Which folder that was: the removal takes it only while the path still
  // names this very folder.
  FolderIdentity install_dir_identity_;
  // Set by the folder stage alone (RecordInstallDirProtected).
  bool install_dir_protected_ = false;
  // The empty folders above it that this run made go with it.
  std::vector<MadeFolder> made_parents_;
  // The player's last exit choice: the close button keeps the folder for the
  // next run, the stop button cancels the download.
  bool keep_install_dir_ = false;
  std::string repo_uri_;
  std::wstring distribute_id_;
  std::string exe_name_;

  // Starting and removing stages.
  void StartStage(StageType type);
  // The main window has no skin: the player is told and the run ends.
  void EndWithoutMainSkin();
  void RemoveCurrentStage();
  // The current stage when it is of the type; else null.
  StageBase* CurrentStageOf(StageType type) const;
  // A stage report still queued when its stage is gone must not reach the
  // stage that follows: drop them all before a new stage starts.
  void DropPendingStageReports();
  // Handles the queued reports, oldest first.
  void TakeStageReports();
  void OnStageReport(const StageReport& report);
  // The report of the current stage, which exists while they run.
  void OnStageSuceess();
  // A failure that "Download again" cannot mend: its language key, else null.
  static const wchar_t* UnmendableFailureText(const StageBase& stage, int32_t code);
  // Ends a windowed run after a box that tells the player why, in the UI
  // language; a silent run ends at once.
  void EndRunWithMessage(int32_t code, const wchar_t* key);
  void OnStageFailed(WPARAM wParam, LPARAM lParam);
  void OnDownloadFileRetry();
  // A stage message that arrived as a window message: from another program.
  void DropForeignStageMessage(UINT msg);
  StageInputs MakeStageInputs() const;
  void ShowTips(const std::string& recordJson);

  // Stage messages that arrive after the quit started start nothing; a
  // failure still decides the exit code.
  void OnStageMessageAfterQuit(UINT msg, WPARAM wParam);
  // The exit code of a failure of the given stage.
  int32_t FailureCodeOf(StageType type, WPARAM wParam) const;
  // The retry button's restart of the folder step runs from the message
  // loop, never inside a call of the stage it replaces (a message box of
  // that stage, for example).
  void RequestSelectDirRestart();
  // Posts the restart's wake-up; when it is refused, the timer or the
  // window's next message runs the pending restart.
  void PostSelectDirRestart();
  void OnSelectDirRestart();

  // Counts the calls into the stages that are running; a stage removed and a
  // restart of the folder step asked for meanwhile wait for the last to end.
  class StageCallScope {
   public:
    explicit StageCallScope(MiniManager& manager);
    ~StageCallScope();
    StageCallScope(const StageCallScope&) = delete;
    StageCallScope& operator=(const StageCallScope&) = delete;

   private:
    MiniManager& m_manager;
  };

  // The one way in for the windows' commands: once the quit has started it
  // does nothing (logged once); otherwise the command runs with the stages
  // held, so that a nested message loop inside it (a folder dialog, a
  // message box) cannot free a stage under its own call.
  void RunCommand(const wchar_t* name, const std::function<void()>& command);
  // A command for the current stage when it is of the type, through RunCommand.
  void ForwardToStage(const wchar_t* name, StageType type, const std::function<void(StageBase&)>& call);
  void ConfirmFolderOf(StageBase& stage);
  void ExitAtPhase();
  // Frees a stage, or holds it until the last call running into the stages ends.
  void ReleaseStage(std::unique_ptr<StageBase> stage);

  // The quit's steps that can fail; a failure is logged and decides the
  // exit code, and the run still ends.
  void RunQuitStep(const wchar_t* name, const std::function<void()>& step);
  void StopDownloadForQuit();
  // The quit but for its delayed end: hides the main window and, the first
  // time, stops what runs. False when the quit had already started.
  bool BeginQuit();
  void ArmDelayedQuit();

  StageFactory stage_factory_;
  int stage_calls_running_ = 0;
  // Stages removed while a call into them was running.
  std::vector<std::unique_ptr<StageBase>> held_stages_;
  bool command_after_quit_logged_ = false;
  bool select_dir_restart_pending_ = false;
  // Owns a stage between its construction and its run's SetCurrent.
  std::unique_ptr<StageBase> starting_stage_;
  std::deque<StageReport> stage_reports_;
  // The stage messages that arrived as window messages, one bit each.
  uint32_t foreign_stage_messages_logged_ = 0;
  bool refuse_stage_wake_for_test_ = false;
  bool quit_started_ = false;
  DWORD quit_delay_ms_ = kQuitDelayMs;
  MessageLoopFunc message_loop_;
};
