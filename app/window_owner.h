// What the program's windows ask of the controller that owns them: the
// player's commands, which the controller forwards to the current stage, and
// the settings the windows show. The windows see the controller through this
// alone. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class WindowOwner {
 public:
  virtual ~WindowOwner() = default;

  // The folder step: the install button confirms the folder; the setting
  // button shows and checks it, the browse button picks another.
  virtual void ConfirmInstallDir() = 0;
  virtual void ShowInstallDirSetting() = 0;
  virtual void BrowseForInstallDir(HWND owner) = 0;
  // The option boxes taken at the install button.
  virtual void SetGameAutoRun(bool autoRun) = 0;
  virtual void ReadUserInstallPara() = 0;
  virtual void ClearUserInstallPara() = 0;
  // The agreement was ticked: the folder check that waited for it runs.
  virtual void OnRepoInfoUpdate() = 0;

  // The download.
  virtual void PauseDownload() = 0;
  virtual void ResumeDownload() = 0;
  // Applies the limit to the running download only.
  virtual void SetDownloadSpeedLimit(int32_t limit) = 0;
  // The speed-limit dialog's choice: kept for the sessions still to come and
  // applied to the running one.
  virtual void ChangeSpeedLimit(int32_t limit) = 0;

  // The end of the run.
  virtual void OnClickStartGameBtn() = 0;
  virtual void OnClickRestartBtn() = 0;
  // The player's exit choice: the close button keeps the install folder for
  // the next run, the stop button cancels the download.
  virtual void KeepInstallDirOnExit() = 0;
  virtual void CancelInstallOnExit() = 0;
  // The close button and the tray's exit: asks first during the download.
  virtual void RequestClose() = 0;
  virtual void OnUserExit() = 0;
  // The player turned the exit question down: a run that waited for the
  // answer goes on.
  virtual void OnExitQuestionDeclined() = 0;
  virtual void Quit() = 0;
  // Once the quit has started no command acts, and the quit's own close of
  // the main window goes through; any close before it came from outside.
  virtual bool quit_started() const = 0;
  // A command the window carries out itself (opening a link), through the
  // same gate as every other: it does nothing once the quit has started.
  virtual void RunWindowCommand(const wchar_t* name, const std::function<void()>& command) = 0;
  // How long the quit waits before it closes the main window.
  virtual DWORD quit_delay_ms() const = 0;
  // Shows the main window, bringing it to the front when activate.
  virtual void ShowMainWindow(bool activate) = 0;

  // The settings the windows show.
  virtual bool need_read_tx() const = 0;
  virtual bool set_speed_visible() const = 0;
  virtual const std::wstring& user_web_url() const = 0;
  virtual const std::wstring& game_web_url() const = 0;
  virtual const std::wstring& child_web_url() const = 0;
  virtual const std::wstring& third_web_url() const = 0;
  virtual const std::wstring& bg_link() const = 0;
  // The limit a new download session starts with (0: none).
  virtual int32_t limit_speed() const = 0;
  // Whether quitting during the download removes the install folder.
  virtual bool WillRemoveInstallDir() const = 0;
  // Whether the download is done and the launcher's install step runs: a
  // quit then no longer leaves a download to resume.
  virtual bool IsInstalling() const = 0;
};
