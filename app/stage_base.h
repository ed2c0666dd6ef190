// The stages the controller walks through, one at a time: folder selection,
// download, install, completed. A stage reports its end with one of the
// stage messages below: the report waits in the controller's queue, and a
// wake-up posted to the controller's hidden window has the controller
// handle it on the UI thread from its own message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "bus/control_base.h"

class MiniManager;
class Logger;

// Each stage's type and the controller's phase_.
enum StageType : int32_t {
  STAGE_NONE = 1,  // phase before the first stage
  STAGE_SELECT_DIR = 2,
  STAGE_DOWNLOAD_FILE = 3,
  STAGE_INSTALL_GAME = 4,
  STAGE_COMPLETED = 5,
};

// What a stage reports to the controller.
constexpr UINT WM_STAGE_SUCCEEDED = 0x51C8;  // wParam 0, lParam 0
constexpr UINT WM_STAGE_FAILED = 0x51C9;     // wParam error code (the exit code), lParam detail
constexpr UINT WM_DOWNLOAD_RETRY = 0x51CB;   // wParam error code, lParam detail
constexpr UINT kFirstStageMessage = WM_STAGE_SUCCEEDED;
constexpr UINT kLastStageMessage = WM_DOWNLOAD_RETRY;
// Posted to the controller's hidden window when a report waits; it carries
// nothing. The stage messages themselves are never posted: one that
// arrives as a window message comes from another program.
constexpr UINT WM_STAGE_REPORTED = 0x51CD;

// What the controller hands a new stage before StageBase::Init.
struct StageInputs {
  std::wstring install_path;       // download, install, completed
  std::wstring launcher_exe_path;  // install, completed
  std::wstring install_param;      // install
  bool game_auto_run = false;      // completed
  // The install folder's list is the program's protected one: the player
  // gets modify once the install step has started.
  bool grant_player_after_install = false;  // install
};

// The channel "StageBaseLog" all stages share.
Logger& StageLog();

class StageBase : public control_base {
 public:
  StageBase(MiniManager* manager, StageType type);
  ~StageBase() override;
  StageBase(const StageBase&) = delete;
  StageBase& operator=(const StageBase&) = delete;

  virtual bool Init() = 0;
  virtual bool UnInit() = 0;
  // Makes this stage the controller's current stage and its type the phase.
  virtual void SetCurrent();
  // Starts the stage; the first thing it does is SetCurrent.
  virtual void run() = 0;

  // The controller's side of each stage. A stage overrides those it has;
  // the others do nothing, so the controller needs no concrete stage type.
  virtual void SetInputs(const StageInputs& inputs) { (void)inputs; }
  // Folder selection: the final install folder, its re-check and
  // confirmation, showing (and checking) the chosen folder, the folder dialog.
  virtual std::wstring GetInstallPath() const { return std::wstring(); }
  virtual bool RecheckPath() { return false; }
  virtual void DoSureDir() {}
  virtual void UpdatePathState(bool validate) { (void)validate; }
  virtual void BrowseForFolder(HWND owner) { (void)owner; }
  // Download: the launcher's path, retry, stop (quit path), pause and resume
  // of the running session, speed limit.
  virtual std::wstring GetGameExePath() const { return std::wstring(); }
  virtual void RetryDownload() {}
  // False once the download failed in a way a new try fails again (the
  // engine's library is not there): only a new copy of the downloader helps.
  virtual bool RetryCanMend() const { return true; }
  virtual void StopDownload() {}
  virtual void PauseDownload() {}
  virtual void ResumeDownload() {}
  // Applies the limit to a running engine session; false when there is none.
  virtual bool SetSpeedLimit(int32_t limitKbps) {
    (void)limitKbps;
    return false;
  }
  // Completed: start the launcher again (start-game button).
  virtual void RestartGame() {}

  StageType GetStageType() const { return m_stageType; }
  MiniManager* GetManager() const { return m_manager; }
  // Tells the stages of the process apart; never reused.
  uint32_t serial() const { return m_serial; }

 protected:
  // Reports a stage message to the controller; false when there is no
  // controller or no hidden window (then nothing is reported).
  bool PostToManager(UINT msg, WPARAM wParam, LPARAM lParam);

  MiniManager* m_manager;
  StageType m_stageType;

 private:
  uint32_t m_serial;
};
