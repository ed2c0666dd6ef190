// StageInstallGame: the install stage. Checks that the downloaded launcher
// is there, reports "download_success" or "download_failed", starts the
// launcher's install step ("-i") when the game id asks for it, counts down
// five seconds in the main window and then tells the manager. Its outcome
// goes to the controller's queue of reports, once; its hidden window hears
// only the countdown's timer. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/exit_codes.h"
#include "app/stage_base.h"
#include "app/vorn_wnd_msg_processor.h"
#include "common/config.h"

class MainView;

constexpr UINT_PTR kCountdownTimerId = 1;
constexpr UINT kCountdownPeriodMs = 1000;
constexpr int32_t kCountdownSeconds = 5;

// The launcher's install command line: "-i <parameter>" and, with a source
// id, " /SourceId=<id>".
std::wstring InstallCommandLine(const std::wstring& installParameter, const std::wstring& sourceId);

class StageInstallGame : public StageBase, public CConfig, public VornWndMsgProcessor {
 public:
  explicit StageInstallGame(MiniManager* manager);
  ~StageInstallGame() override;

  bool Init() override;
  bool UnInit() override;
  void run() override;
  // The launcher path and the install parameter come from the controller.
  void SetInputs(const StageInputs& inputs) override;

  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The stage's messages drive the run: the controller decides what a failed one ends.
  void OnMessageFailed(UINT msg) override;

  // Set by the manager before Init.
  void SetLauncherPath(const std::wstring& path) { m_launcherPath = path; }
  void SetInstallParameter(const std::wstring& parameter) { m_installParameter = parameter; }

  bool RunInstalledExe();
  // Once the install step has started (or where the game has none), the
  // player may modify the install folder the program protected.
  void GrantPlayerAfterInstallStep();
  // The five-second countdown to the stage's success.
  void StartCountdown();

  // The whole seconds still to count, by the clock at the last timer tick.
  int32_t countdown() const { return m_countdown; }
  // The countdown reads this clock (milliseconds, wrapping as the tick
  // count does); null restores the tick count.
  using Clock = std::function<DWORD()>;
  void SetClockForTest(Clock clock);

 private:
  // A tick of the countdown's timer: repaints, and ends the stage once the
  // clock says the countdown is over.
  void OnCountdownTimer();
  // Reports the stage's one outcome to the controller and stops the
  // countdown; a second outcome is logged and dropped.
  void EndStage(UINT msg, WPARAM code, LPARAM detail);

  std::wstring m_launcherPath;
  std::wstring m_installFolder;
  bool m_grantPlayerAfterInstall = false;
  MainView* m_mainWindow = nullptr;
  std::wstring m_percentText;
  std::wstring m_installingText;
  std::wstring m_installParameter;
  int32_t m_countdown = 0;
  Clock m_clock = &GetTickCount;
  DWORD m_countdownStart = 0;
  bool m_counting = false;
  bool m_ended = false;
  std::wstring m_sourceId;
  std::wstring m_gameId;
};
