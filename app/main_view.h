// MainView: what the controller and the stages need of the main window, by
// intent. The window (ui/) implements it; app/ knows no control of it. UI
// thread only; every operation is safe before the window exists.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/download_ui_state.h"

// The caption of the main window: the single-instance check finds a running
// instance by it.
constexpr wchar_t kMainWindowCaption[] = L"Morvessa下载器";

// The figures of the download panel while the download runs.
struct ProgressFigures {
  std::wstring percent_text;  // without the "%"
  double speed = 0;           // KB/s
  uint32_t bar = 0;           // 0..100
  int32_t time_left = 0;      // seconds
  double finished = 0;        // bytes
  double total = 0;           // bytes
};

// A folder check's finding that names a size; the window words it.
enum class SizeMessage { kNone, kInstallSize, kNoSpace };

class MainView {
 public:
  virtual ~MainView() = default;

  // Creates the window (hidden in a silent run).
  virtual void CreateMainWindow() = 0;
  // False when the window exists but its skin gave no control tree.
  virtual bool IsSkinBuilt() const = 0;
  // The window's handle; null before it is created.
  virtual HWND GetViewHandle() const = 0;
  virtual void SetWindowVisible(bool visible) = 0;
  // The install command, as the install button runs it.
  virtual void StartInstall() = 0;

  // Texts and numbers of the installing view.
  virtual void SetInfoText(const std::wstring& text) = 0;
  virtual void SetPercentText(const std::wstring& text) = 0;
  virtual void SetProgress(uint32_t percent) = 0;
  virtual void SetTimeLeft(int32_t seconds) = 0;
  virtual void ShowInstallFailText(const std::wstring& text) = 0;
  virtual void SetInstallPathText(const std::wstring& text) = 0;

  // The download panel: the buttons and figures of a DownloadUiState (the
  // info text given is shown in the states that show one), the figures of a
  // running download, the figures kept while it stands still, and the
  // engine's install step with its percent and total size.
  virtual void ShowDownloadState(DownloadUiState state, const std::wstring& infoText) = 0;
  virtual void ShowProgressFigures(const std::wstring& infoText, const ProgressFigures& figures) = 0;
  virtual void ShowStalledProgress(uint32_t bar) = 0;
  virtual void ShowInstallStep(const std::wstring& infoText, const std::wstring& percentText,
                               double totalBytes) = 0;

  // Views and buttons.
  virtual void UpdateMask(int type) = 0;
  virtual void ShowBottomLayout(bool show) = 0;
  virtual void EnableInstallButton(bool enable) = 0;
  virtual void ShowInstallPathLayout(bool show) = 0;
  virtual void ShowSettingButton(bool show) = 0;
  virtual void ShowInstallingLayout() = 0;
  // The folder is confirmed: from the folder view to the installing view.
  virtual void SwitchToInstalling() = 0;
  virtual void HideInstallingLayout() = 0;
  virtual void ShowInstallFailLayout() = 0;
  virtual void ShowStartGameBtn(bool show, bool enable) = 0;
  virtual void ShowDiskState(bool show) = 0;
  virtual void ShowExitInstallationTips(bool show) = 0;
  // Whether the exit question is open; an open one is reworded for what its
  // answer now does.
  virtual bool ExitQuestionOpen() const = 0;
  virtual void RewordExitQuestion() = 0;
  virtual void ShowAndActivate() = 0;

  // Errors and the disk panel.
  virtual void ShowErrorInfo(bool isError, const std::wstring& text) = 0;
  virtual void UpdateDiskUsage(double total, double free, double needed) = 0;
  // The text of a size finding of the folder check, in the UI language.
  virtual std::wstring SizeMessageText(SizeMessage message, uint64_t bytes) const = 0;
};
