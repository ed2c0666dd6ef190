// The last stage: starts the downloaded launcher (at once, or when the user
// presses the start-game button), writes the launcher's autorun value when
// configured and ends a silent run.
#pragma once

#include <windows.h>

#include <string>

#include "app/stage_base.h"
#include "common/config.h"

class MainView;

class StageCompleted : public StageBase, public CConfig {
 public:
  explicit StageCompleted(MiniManager* manager);
  ~StageCompleted() override;

  bool Init() override;
  bool UnInit() override;
  void run() override;
  void SetInputs(const StageInputs& inputs) override;
  // Starts the launcher in its own folder and reports "launch_game".
  void RestartGame() override;

  const std::wstring& auto_run_data_path() const { return m_autoRunPath; }
  bool launch_should_sure() const { return m_launchShouldSure; }

 private:
  // Starts the launcher; directory may be null. On failure error gets the
  // launch's own error code.
  bool StartLauncher(const wchar_t* directory, DWORD& error);
  // Every box says where the game lies, so the user can start it by hand:
  // the language text under textKey with its "{code}" and "{path}" filled.
  void TellUserToStartByHand(const wchar_t* textKey, DWORD error);
  void WriteAutoRunValue();
  // A controller with its hidden window, which stage messages can reach.
  bool ManagerReachable() const;

  bool m_autoRun = false;
  std::wstring m_launcherPath;
  std::wstring m_installFolder;
  MainView* m_mainWindow = nullptr;
  bool m_launchShouldSure = false;
  std::wstring m_runValueName;
  std::wstring m_autoRunPath;
  std::wstring m_autoRunParam;
};
