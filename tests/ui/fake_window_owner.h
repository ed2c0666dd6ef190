// A window owner that records the commands the windows give it, by name and
// in order, and serves the settings a test puts into it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/window_owner.h"

class FakeWindowOwner : public WindowOwner {
 public:
  // Every command in call order, by name, including the RunWindowCommand entry recorded before a
  // gated command runs.
  std::vector<std::string> commands;
  // The last window handed to BrowseForInstallDir.
  HWND browse_owner = nullptr;
  // Holds the last value SetGameAutoRun received.
  bool game_auto_run = false;
  // Each value given to SetDownloadSpeedLimit, in order; ChangeSpeedLimit writes limit instead.
  std::vector<int32_t> limits_applied;

  // Settings served to the windows.
  bool read_tx = false;
  bool speed_visible = false;
  std::wstring user_url, game_url, child_url, third_url, link;
  // Served by limit_speed and written by ChangeSpeedLimit, so a window that reads it back sees the
  // change.
  int32_t limit = 0;
  bool removes_folder = false;
  bool installing = false;
  // Once set, the window's own commands do nothing, as the controller's gate does.
  bool quitting = false;

  // Counts how often a command was recorded; for example, two pauses give Count("PauseDownload")
  // == 2.
  int Count(const std::string& command) const {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
  }

  void ConfirmInstallDir() override { commands.push_back("ConfirmInstallDir"); }
  void ShowInstallDirSetting() override { commands.push_back("ShowInstallDirSetting"); }
  void BrowseForInstallDir(HWND owner) override {
    browse_owner = owner;
    commands.push_back("BrowseForInstallDir");
  }
  void SetGameAutoRun(bool autoRun) override {
    game_auto_run = autoRun;
    commands.push_back("SetGameAutoRun");
  }
  void ReadUserInstallPara() override { commands.push_back("ReadUserInstallPara"); }
  void ClearUserInstallPara() override { commands.push_back("ClearUserInstallPara"); }
  void OnRepoInfoUpdate() override { commands.push_back("OnRepoInfoUpdate"); }
  void PauseDownload() override { commands.push_back("PauseDownload"); }
  void ResumeDownload() override { commands.push_back("ResumeDownload"); }
  void SetDownloadSpeedLimit(int32_t value) override {
    limits_applied.push_back(value);
    commands.push_back("SetDownloadSpeedLimit");
  }
  void ChangeSpeedLimit(int32_t value) override {
    limit = value;
    commands.push_back("ChangeSpeedLimit");
  }
  void OnClickStartGameBtn() override { commands.push_back("OnClickStartGameBtn"); }
  void OnClickRestartBtn() override { commands.push_back("OnClickRestartBtn"); }
  void KeepInstallDirOnExit() override { commands.push_back("KeepInstallDirOnExit"); }
  void CancelInstallOnExit() override { commands.push_back("CancelInstallOnExit"); }
  void RequestClose() override { commands.push_back("RequestClose"); }
  void OnUserExit() override { commands.push_back("OnUserExit"); }
  void OnExitQuestionDeclined() override { commands.push_back("OnExitQuestionDeclined"); }
  void Quit() override { commands.push_back("Quit"); }
  // Reports quitting, the same flag that gates RunWindowCommand.
  bool quit_started() const override { return quitting; }
  // Records the request even while quitting, then runs the command only if quitting is false, so a
  // test sees the attempt but not its effect.
  void RunWindowCommand(const wchar_t* name, const std::function<void()>& command) override {
    (void)name;
    commands.push_back("RunWindowCommand");
    if (!quitting) command();
  }
  // Zero, so any wait of this length before quitting takes no time.
  DWORD quit_delay_ms() const override { return 0; }
  void ShowMainWindow(bool activate) override {
    // Activation shows in the recorded name, so tests can tell which kind of show was asked for.
    commands.push_back(activate ? "ShowMainWindow activate" : "ShowMainWindow");
  }

  // The getters return the test's own fields; the references stay valid while the fake lives, and
  // a test may change a field between reads.
  bool need_read_tx() const override { return read_tx; }
  bool set_speed_visible() const override { return speed_visible; }
  const std::wstring& user_web_url() const override { return user_url; }
  const std::wstring& game_web_url() const override { return game_url; }
  const std::wstring& child_web_url() const override { return child_url; }
  const std::wstring& third_web_url() const override { return third_url; }
  const std::wstring& bg_link() const override { return link; }
  int32_t limit_speed() const override { return limit; }
  bool WillRemoveInstallDir() const override { return removes_folder; }
  bool IsInstalling() const override { return installing; }
};
