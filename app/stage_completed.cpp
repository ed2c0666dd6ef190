/*
 * The last stage starts the downloaded launcher. Its autorun value name comes from Quillrun.xml at
 * construction and the rest of its settings at Init; SetInputs gives the launcher path and install
 * folder. run either starts the launcher at once, or, with LaunchShouldSure, shows the start-game
 * button, whose press reaches RestartGame; a silent install that asks for it starts at once. A
 * success or failure becomes a stage message when the controller's hidden window exists; with no
 * main view, a failure instead sets the exit code, shows a box and quits. Silent runs quit once
 * run is done.
 */
#include "app/stage_completed.h"

#include <shlwapi.h>

#include <json/json.h>

#include "app/auto_run.h"
#include "app/exit_codes.h"
#include "app/held_launcher.h"
#include "app/main_view.h"
#include "app/mini_manager.h"
#include "app/ui_language.h"
#include "app/ui_seams.h"
#include "bus/comm_center.h"
#include "common/json_text.h"
#include "bus/report_messages.h"
#include "common/cmdline.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/scoped_handle.h"
#include "common/string_util.h"

namespace {
// Every message-box text is cut to fit a buffer of this size.
constexpr size_t kBoxTextUnits = 300;
}  // namespace

StageCompleted::StageCompleted(MiniManager* manager)
    : StageBase(manager, STAGE_COMPLETED), CConfig(L"Quillrun.xml") {
  // An empty name turns the autorun value off: WriteAutoRunValue returns at once.
  m_runValueName = GetString(L"Quillrun\\AutoRun\\RegKeyName", L"");
}

StageCompleted::~StageCompleted() = default;

void StageCompleted::SetInputs(const StageInputs& inputs) {
  m_autoRun = inputs.game_auto_run;
  m_installFolder = inputs.install_path;
  m_launcherPath = inputs.launcher_exe_path;
}

bool StageCompleted::Init() {
  StageLog().LogT(L"[StageCompleted::Init()][Init start]");
  if (!m_manager) return false;
  m_mainWindow = m_manager->main_window();
  // Relative to the install folder; run joins the two before the value is written.
  m_autoRunPath = GetString(L"Quillrun\\AutoRun\\AutoRunPath", L"client_launcher.exe");
  m_autoRunParam = GetString(L"Quillrun\\AutoRun\\AutoRunParam", L"");
  m_launchShouldSure = GetInt(L"Quillrun\\UISetting\\LaunchShouldSure", 0) != 0;
  return true;
}

bool StageCompleted::UnInit() { return true; }

bool StageCompleted::StartLauncher(const wchar_t* directory, DWORD& error) {
  // Held until the start has returned: the file checked is the file started.
  const ScopedHandle held = HoldLauncherUnchanged(m_launcherPath, StageLog());
  if (!held.is_valid()) {
    error = GetLastError();
    // A failed hold may leave no last error; the fallback keeps the failure from reading as code
    // 0.
    if (error == 0) error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = m_launcherPath.c_str();
  info.lpDirectory = directory;
  info.nShow = SW_SHOW;
  BOOL started = StartProcessEx(&info);
  // The error is taken right here, before any later call can replace it.
  error = started ? 0 : GetLastError();
  // A start counts only when hInstApp is above 32; with no last error, that value becomes the
  // code, so hInstApp 2 gives error 2.
  bool ok = started && reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
  if (!ok && error == 0) error = static_cast<DWORD>(reinterpret_cast<INT_PTR>(info.hInstApp));
  // The launcher runs on its own; it is never waited for.
  const ScopedHandle launched(info.hProcess);
  return ok;
}

void StageCompleted::TellUserToStartByHand(const wchar_t* textKey, DWORD error) {
  std::wstring text = FillPlaceholders(
      GetLanguageText(textKey),
      {{L"{code}", StringPrintfW(L"%d", static_cast<int>(error))}, {L"{path}", m_installFolder}});
  // 299 units plus the NUL fill the 300-unit buffer.
  if (text.size() >= kBoxTextUnits) text.resize(kBoxTextUnits - 1);
  // Owned by the main window, which stays disabled while the box is open.
  ShowMessageBox(m_manager ? m_manager->GetMainWindowHandle() : nullptr, text.c_str(), L"error", MB_OK);
  // The run ends once the user has closed the box.
  if (m_manager) m_manager->Quit();
}

bool StageCompleted::ManagerReachable() const { return m_manager && m_manager->GetWnd(); }

void StageCompleted::run() {
  SetCurrent();
  m_autoRunPath = PathJoin(m_installFolder, m_autoRunPath);
  StageLog().LogT(L"[StageCompleted::run][start Lanx][path %s]", m_launcherPath.c_str());
  if (m_launchShouldSure) {
    if (IsSilentInstall()) {
      if (IsStartAfterInstall()) {
        StageLog().LogT(L"[StageCompleted::run]start for silent install");
        RestartGame();
      } else {
        StageLog().LogT(L"[StageCompleted::run]Dont start for silent install");
      }
    }
    if (m_mainWindow) {
      m_mainWindow->ShowStartGameBtn(true, true);
    } else {
      StageLog().LogE(L"[StageCompleted::run()][no window&&tell user open]");
      // The code shown is whatever last error the thread holds at this point.
      TellUserToStartByHand(L"TIPS_START_GAME_BY_HAND", GetLastError());
    }
  } else {
    DWORD error = 0;
    bool started = StartLauncher(nullptr, error);
    if (started)
      StageLog().LogT(L"[StageCompleted::run][start Lanx succ][path %s]", m_launcherPath.c_str());
    else
      StageLog().LogT(L"[StageCompleted::run][start Lanx failed][path %s][error %d]", m_launcherPath.c_str(),
                      static_cast<int>(error));
    // Without the hidden window no message can arrive, so a failure here is only logged.
    if (ManagerReachable()) {
      if (started) {
        PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
      } else if (m_mainWindow) {
        m_mainWindow->ShowStartGameBtn(true, true);
        PostToManager(WM_STAGE_FAILED, error, 0);
      } else {
        StageLog().LogE(L"[StageCompleted::run()][no pManager or window&&tell user open]");
        // Set before the box, since closing the box quits the run.
        m_manager->SetExitCode(FailureExitCode(static_cast<int32_t>(error), kExitLaunchFailedWithoutCode));
        TellUserToStartByHand(L"TIPS_LAUNCH_GAME_FAILED", error);
      }
    }
  }
  WriteAutoRunValue();
  if (IsSilentInstall()) {
    StageLog().LogT(L"[StageCompleted::run]exit for silent install");
    if (m_manager) m_manager->Quit();
  }
}

void StageCompleted::WriteAutoRunValue() {
  // Skipped when autorun is off, no value name is configured, or the skip-folder switch is on.
  if (!m_autoRun || m_runValueName.empty() || HasSkipSelDirSwitch()) return;
  StageLog().LogT(L"[StageCompleted::run]call WriteRegKeyForAtRun");
  // The space stays also with an empty parameter.
  const std::wstring data = RunCommand(m_autoRunPath, m_autoRunParam, true);
  WriteRegKeyForAtRun(m_runValueName.c_str(), data.c_str(), false);
}

void StageCompleted::RestartGame() {
  StageLog().LogT(L"[StageCompleted::RestartGame][start Lanx][path %s]", m_launcherPath.c_str());
  wchar_t directory[kPathUnits] = {};
  // The launcher's own folder is the working directory: "D:\Game\launcher.exe" leaves "D:\Game".
  SafeCopyPath(directory, m_launcherPath.c_str());
  PathRemoveFileSpecW(directory);
  DWORD error = 0;
  bool started = StartLauncher(directory, error);
  if (started)
    StageLog().LogT(L"[StageCompleted::RestartGame][start Lanx succ][path %s]", m_launcherPath.c_str());
  else
    StageLog().LogT(L"[StageCompleted::RestartGame][start Lanx failed][path %s][error %d]",
                    m_launcherPath.c_str(), static_cast<int>(error));

  // Sent for every press, successful or not; a success carries error_code 0.
  auto report = std::make_shared<i_service_data_report>();
  report->action = "launch_game";
  Json::Value ext(Json::objectValue);
  ext["error_code"] = static_cast<Json::Int64>(error);
  report->ext_content = json_compact_text(ext);
  invoke_service(report);

  // Without the controller's hidden window, nothing more is reported and no box is shown.
  if (!ManagerReachable()) return;
  if (started) {
    PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
    return;
  }
  StageLog().LogE(L"[StageCompleted::RestartGame()][no pManager or window&&tell user open]");
  // The run ends here: with the launch's own code, not the 0 of the install.
  m_manager->SetExitCode(FailureExitCode(static_cast<int32_t>(error), kExitLaunchFailedWithoutCode));
  // The box names the install folder so the user can start the launcher by hand.
  TellUserToStartByHand(L"TIPS_LAUNCH_GAME_FAILED", error);
}
