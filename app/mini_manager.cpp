// Construction, start-up and the message loop of the controller.
#include <winsock2.h>  // before windows.h: the reporter needs Winsock 2

#include "app/mini_manager.h"

#include "app/exit_codes.h"
#include "app/promote_id.h"
#include "app/stage_factory.h"
#include "app/ui_language.h"
#include "app/ui_seams.h"
#include "common/cmdline.h"
#include "common/crash_handler.h"
#include "common/format.h"
#include "common/path_util.h"
#include "common/privilege.h"
#include "common/registry_text.h"
#include "common/scoped_key.h"
#include "common/startup_trace.h"
#include "common/string_util.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIManager.h"
#include "report/cfg_mgr.h"
#include "report/machine_id.h"
#include "report/quillrun_qos.h"

namespace {

// Registry texts of the install check are read into buffers of this many bytes.
constexpr DWORD kInstallCheckValueBytes = 520;

// Lowercases copies of both strings with towlower and then does a plain substring search, so
// "Launcher\\cfg.ini" contains "launcher\\". An empty part is always found.
bool ContainsNoCase(const std::wstring& text, const std::wstring& part) {
  std::wstring lowerText = text, lowerPart = part;
  for (auto& c : lowerText) c = static_cast<wchar_t>(towlower(c));
  for (auto& c : lowerPart) c = static_cast<wchar_t>(towlower(c));
  return lowerText.find(lowerPart) != std::wstring::npos;
}

}  // namespace

// With an empty factory a default-constructed ProgramWindows is used. Its parts are moved into the
// members before anything else runs.
MiniManager::MiniManager(const ProgramWindowsFactory& makeWindows) {
  ProgramWindows windows = makeWindows ? makeWindows(this) : ProgramWindows();
  tips_wnd_ = std::move(windows.tips);
  main_window_ = std::move(windows.main);
  qos_ = std::make_shared<QuillrunQos>();
  config_.Open(L"Quillrun.xml", !IsDebugMode());
  local_config_.Open(L"Local.xml", false);
  local_encry_config_.Open(L"LocalEncry.xml", !IsDebugMode());
  // Kept as a member, its window never made: a close asks through the main window.
  close_notify_wnd_ = std::move(windows.close_notify);
  // A missing privilege ends the process from inside the constructor, with exit code 0xFFFFFFFF,
  // after a box in the UI language. The bus subscription below is therefore only made once the
  // privilege is granted.
  if (!EnablePrivilege(L"SeCreateGlobalPrivilege")) {
    logger_.LogE(L"[MiniManager]SeCreateGlobalPrivilege not granted: unable to obtain the permissions");
    ShowMessageBox(nullptr, GetLanguageText(L"TIPS_NEED_PERMISSIONS").c_str(),
                   GetLanguageText(L"TXT_NOTICE").c_str(), MB_OK);
    ExitProcess(static_cast<UINT>(-1));
  }
  SubscribeBus();
}

// The hidden window goes first, then the current stage is told to uninit and both stage owners are
// freed. cfg_mgr_ is reset explicitly because it is declared before main_window_, the stages, qos_
// and the settings stores. Left to member destruction, it would outlive all of them.
MiniManager::~MiniManager() {
  UnInit();
  if (current_stage_) current_stage_->UnInit();
  current_stage_.reset();
  starting_stage_.reset();
  cfg_mgr_.reset();
}

bool MiniManager::Init() {
  // First: what runs before the crash handler is the entry's to catch.
  if (!InitBugReport(weak_from_this())) ExitProcess(static_cast<UINT>(-1));
  logger_.LogT(L"[MiniManager::MiniManager()][init bugreport]");
  // The launch report, sent while the main window is built, then finds it.
  StartMacIdLookup();
  // shared_from_this needs the manager to already be owned by a shared_ptr; without that it
  // throws.
  cfg_mgr_ = std::make_unique<CCfgMgr>(shared_from_this());
  if (!CreateWnd(false)) {
    logger_.LogE(L"[MiniManager::Init()][create window failed]");
    // Without this window nothing could end the run: say so in the exit code
    // and leave the message loop as soon as it starts.
    SetExitCode(kExitHiddenWindowFailed);
    quit_started_ = true;
    PostQuitMessage(0);
    return false;
  }
  // Settings are read only after the hidden window exists. A failed window ends start-up before
  // any setting or report is touched.
  std::string reportUri;
  ReadSettings(reportUri);
  TraceStartupStep("settings");
  qos_->Init(business_id_, reportUri);
  promote_id_ = GetPromoteID();
  std::string promoteUtf8, intlUtf8;
  WideToUtf8String(promote_id_, promoteUtf8);
  WideToUtf8String(intl_game_id_, intlUtf8);
  // When the international game ID is unusable and there is no promote ID, nothing is reported at
  // all.
  if (IsUsableIntlGameId(intl_game_id_, logger_)) {
    qos_->RequestShort2Long(promoteUtf8, intlUtf8);
  } else if (!promoteUtf8.empty()) {
    // The attribution is still reported, as a failed lookup.
    qos_->OnRequstReportData(promoteUtf8, omra_kiv::http_util::http_res());
  }
  // Only a non-empty promote ID is written back.
  if (!promote_id_.empty()) WritePromoteId();
  TraceStartupStep("reporter_qos");
  cfg_mgr_->Init();
  TraceStartupStep("version_query");
  // The install check runs only when the settings ask for it. A found install shows its path in
  // place of {path} and starts the quit. Init still returns true, because start-up was handled,
  // and the main window is never created on this path.
  if (need_check_install_ && CheckInstall()) {
    logger_.LogE(L"[MiniManager::Init()][installed this application locally][path %s]",
                 install_path_.c_str());
    const std::wstring text =
        FillPlaceholders(GetLanguageText(L"TIPS_GAME_INSTALLED_AT"), {{L"{path}", install_path_}});
    ShowMessageBox(nullptr, text.c_str(), GetLanguageText(L"TXT_NOTICE").c_str(), MB_OK);
    Quit();
    return true;
  }
  // The picture and animation lists are filled before the main window is built.
  LoadPicInfo();
  main_window_->CreateMainWindow();
  TraceStartupStep("window_created");
  if (!main_window_->IsSkinBuilt()) {
    EndWithoutMainSkin();
    return true;
  }
  StartSelectDir();
  // A silent install or the skip switch starts installing right after the folder step has been
  // started, without waiting for the player.
  if (IsSilentInstall() || HasSkipSelDirSwitch()) {
    logger_.LogT(L"[MainWindow::CreateMainWindow()]start for silent install or skip seldir");
    main_window_->StartInstall();
  }
  return true;
}

void MiniManager::EndWithoutMainSkin() {
  // A window without its skin is black, has no controls and cannot be
  // closed: tell the player in a plain box instead and end the run.
  logger_.LogE(L"[MiniManager::Init()][main window skin not built, res.zip missing or damaged]");
  // The window is hidden first so that the black, skinless window does not sit behind the box.
  main_window_->SetWindowVisible(false);
  ShowMessageBox(
      nullptr,
      L"The downloader's resources (res.zip) are missing or damaged. Please download the downloader "
      L"again.",
      L"error", MB_OK | MB_ICONERROR);
  SetExitCode(kExitMainSkinBroken);
  Quit();
}

void MiniManager::ReadSettings(std::string& reportUri) {
  business_id_ = config_.GetInt(L"Quillrun\\Product\\BUSINESSID", 2000);
  game_id_ = config_.GetString(L"Quillrun\\Product\\GameID", L"55555");
  distribute_id_ = config_.GetString(L"Quillrun\\Product\\DistributeID", L"");
  user_install_para_ = config_.GetString(L"Quillrun\\GameParam\\UserInstallPara", L"");
  need_close_notify_ = config_.GetInt(L"Quillrun\\UISetting\\NeedCloseNotify", 1) != 0;
  independent_run_win_ = config_.GetInt(L"Quillrun\\UISetting\\IndependentRunWin", 1) != 0;
  need_read_tx_ = config_.GetInt(L"Quillrun\\UISetting\\NeedReadTx", 0) != 0;
  // IsChessCard only chooses which key feeds user_web_url_: ChessCardUrl when it is non-zero,
  // UserWebUrl otherwise.
  bool chessCard = config_.GetInt(L"Quillrun\\GameParam\\IsChessCard", 0) != 0;
  ua_reg_exp_ = config_.GetString(L"Quillrun\\GameParam\\UARegExp", L"");
  user_web_url_ = config_.GetString(
      chessCard ? L"Quillrun\\UISetting\\ChessCardUrl" : L"Quillrun\\UISetting\\UserWebUrl", L"");
  game_web_url_ = config_.GetString(L"Quillrun\\UISetting\\GameWebUrl", L"");
  child_web_url_ = config_.GetString(L"Quillrun\\UISetting\\ChildWebUrl", L"");
  third_web_url_ = config_.GetString(L"Quillrun\\UISetting\\ThirdWebUrl", L"");
  bg_link_ = config_.GetString(L"Quillrun\\UISetting\\BGLink", L"");
  set_speed_visible_ = config_.GetInt(L"Quillrun\\UISetting\\SetSpeedVisible", 1) != 0;
  limit_speed_ = config_.GetInt(L"Quillrun\\Pebrix\\LimitSpeed", 0);
  game_auto_run_ = config_.GetInt(L"Quillrun\\AutoRun\\GameAutoRun", 0) != 0;
  need_check_install_ = config_.GetInt(L"Quillrun\\CheckInstall\\NeedCheckInstall", 0) != 0;
  launcher_cfg_path_ = config_.GetString(L"Quillrun\\GameParam\\LauncherCfgPath", L"cfg.ini");
  // When IsLauncher is 0, the path is placed under launcher\. For example, the default "cfg.ini"
  // becomes "launcher\\cfg.ini", while "Launcher\\cfg.ini" is left alone because the test ignores
  // case.
  if (config_.GetInt(L"Quillrun\\GameParam\\IsLauncher", 1) == 0 &&
      !ContainsNoCase(launcher_cfg_path_, L"launcher\\"))
    launcher_cfg_path_ = L"launcher\\" + launcher_cfg_path_;
  intl_game_id_ = config_.GetString(L"Quillrun\\Product\\IntlGameID", L"");
  // Each UTF-8 target is cleared before the conversion, so it holds only this call's value.
  reportUri.clear();
  WideToUtf8String(config_.GetString(L"Quillrun\\Pebrix\\ReportUri", L""), reportUri);
  repo_uri_.clear();
  WideToUtf8String(config_.GetString(L"Quillrun\\Pebrix\\RepoUri", L""), repo_uri_);
  exe_name_.clear();
  WideToUtf8String(config_.GetString(L"Quillrun\\GameParam\\ExeName", L""), exe_name_);
}

// is_installed_ is set on every return path. An install counts only when the key opens, both
// values are read, and the joined check-file path exists.
bool MiniManager::CheckInstall() {
  logger_.LogT(L"[MiniManager::CheckInstall()][run start]");
  std::wstring installKey =
      config_.GetString(L"Quillrun\\CheckInstall\\InstallKey", L"SOFTWARE\\Quillrunloader\\Drogame");
  std::wstring dirName = config_.GetString(L"Quillrun\\CheckInstall\\InstallDirRegName", L"InstallPath");
  std::wstring checkFile = config_.GetString(L"Quillrun\\CheckInstall\\CheckFile", L"..\\Vorn");
  std::wstring exeName = config_.GetString(L"Quillrun\\CheckInstall\\ExeRegName", L"setup");
  ScopedKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, installKey.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) {
    is_installed_ = false;
    return false;
  }
  std::wstring installPath, exeValue;
  // Both values must be readable. Each is read into 520 bytes, which is 260 wide characters.
  const bool found =
      QueryRegistryText(key.get(), dirName, kInstallCheckValueBytes, installPath) == ERROR_SUCCESS &&
      QueryRegistryText(key.get(), exeName, kInstallCheckValueBytes, exeValue) == ERROR_SUCCESS;
  if (!found) {
    is_installed_ = false;
    return false;
  }
  install_path_ = installPath;
  // The check file is joined to the registry's install path. The default "..\\Vorn" is relative to
  // that path.
  check_file_path_ = PathJoin(install_path_, checkFile);
  logger_.LogT(L"[CheckInstallStage::run()][vorn exe][install path %s][path %s]", install_path_.c_str(),
               check_file_path_.c_str());
  if (!check_file_path_.empty() && PathExists(check_file_path_.c_str())) {
    is_installed_ = true;
    return true;
  }
  logger_.LogT(L"[CheckInstallStage::run()][vorn.exe not exist]");
  is_installed_ = false;
  return false;
}

void MiniManager::LoadPicInfo() {
  // Each row names the settings keys, the default interval, the path key pattern, the log texts
  // and the target vector, so that both lists go through the same loop.
  struct PictureList {
    const wchar_t* numKey;
    const wchar_t* timerKey;
    int32_t timerDefault;
    const wchar_t* pathFormat;
    const wchar_t* countLog;
    const wchar_t* pushLog;
    std::vector<std::wstring>* paths;
  };
  const PictureList lists[] = {
      {L"Quillrun\\PIC\\Num", L"Quillrun\\PIC\\Timer", 10000, L"Quillrun\\PIC\\Path%d",
       L"[MiniManager::LoadPicInfo()]Num=%d, Timer=%d", L"[MiniManager::LoadPicInfo()]   push Path:%s",
       &pic_paths_},
      {L"Quillrun\\Animation\\Num", L"Quillrun\\Animation\\Timer", 100, L"Quillrun\\Animation\\Path%d",
       L"[MiniManager::LoadPicInfo()]Animation, Num=%d, Timer=%d", L"[LoadPicInfo]Animation, push Path:%s",
       &animation_paths_},
  };
  for (const PictureList& list : lists) {
    int32_t count = config_.GetInt(list.numKey, 0);
    int32_t timer = config_.GetInt(list.timerKey, list.timerDefault);
    logger_.LogT(list.countLog, count, timer);
    // A count of 100, for example, is logged and cut to 64, so only Path1 to Path64 are read.
    if (count > kMaxPictureListEntries) {
      logger_.LogE(L"[MiniManager::LoadPicInfo()]%s %d bounded to %d", list.numKey, count,
                   kMaxPictureListEntries);
      count = kMaxPictureListEntries;
    }
    // The list is cleared first. A count of 0 or less leaves it empty.
    list.paths->clear();
    for (int32_t n = 1; n <= count; ++n) {
      // The longest key, "Quillrun\\Animation\\Path64", is 25 characters plus the terminator,
      // which fits in 32.
      wchar_t key[32] = {};
      FormatWide(key, 32, list.pathFormat, n);
      std::wstring path = config_.GetString(key, L"");
      logger_.LogT(list.pushLog, path.c_str());
      // Empty paths are pushed too, so entry n-1 always comes from key Path n.
      list.paths->push_back(path);
    }
  }
}

bool MiniManager::InitBugReport(std::weak_ptr<MiniManager> self) {
  wchar_t path[256] = {};
  // The module path is only checked. When it cannot be read, the crash handler is not installed
  // and Init ends the process.
  if (GetModuleFileNameW(nullptr, path, 256) == 0) return false;
  InitCrashHandler();
  // The callback holds a weak pointer: it keeps the manager alive for nothing and does nothing
  // once the manager is gone.
  SetCrashCallback([self](const std::string& text) {
    if (auto manager = self.lock()) manager->ReportCrash(text);
  });
  return true;
}

void MiniManager::Run() {
  logger_.LogT(L"[MiniManager::Run()][start message loop]");
  // The loop consults this gate to tell the program's own WM_QUIT from an earlier one. It reads
  // quit_started_ each time it is asked.
  const DuiLib::CPaintManagerUI::QuitGate quitBegun = [this] { return quit_started_; };
  const bool quitEnded =
      message_loop_ ? message_loop_(quitBegun) : DuiLib::CPaintManagerUI::MessageLoop(quitBegun);
  logger_.LogT(L"[MiniManager::Run()][stop message loop]");
  // Only a run that got to its quit may end with 0: one whose loop ended
  // before stopped nothing and reported nothing.
  if (quitEnded && quit_started_) return;
  logger_.LogE(L"[MiniManager::Run()][message loop ended before the quit]");
  // An exit code already set by a failure is kept. Only a run without one gets
  // kExitMessageLoopEndedEarly.
  if (exit_code_ == 0) SetExitCode(kExitMessageLoopEndedEarly);
}

void MiniManager::UnInit() {
  // Does nothing when no hidden window was made. The destructor calls this too.
  if (GetWnd()) Uninitialize();
}

int32_t MiniManager::GetNeedLoginSetting() {
  // -1 is passed as the fallback for a missing NeedLogin value.
  return local_encry_config_.GetInt(L"Quillrun\\LoginParam\\NeedLogin", -1);
}

HWND MiniManager::GetMainWindowHandle() const {
  if (!main_window_) return nullptr;
  HWND wnd = main_window_->GetViewHandle();
  // A handle that no longer names a live window is reported as null, like a missing main window.
  return wnd && IsWindow(wnd) ? wnd : nullptr;
}

void MiniManager::ShowMainWindow(bool activate) {
  if (!main_window_) return;
  // Only the activate path brings the window forward; otherwise it is just made visible.
  if (activate) {
    main_window_->ShowAndActivate();
  } else {
    main_window_->SetWindowVisible(true);
  }
}
