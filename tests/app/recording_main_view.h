// A main view that records what the download panel is asked to show, for
// the stage tests that look at the display decisions rather than controls.
#pragma once

#include <string>
#include <vector>

#include "app/main_view.h"

// A MainView whose download-panel calls are each appended to `calls` in the order they arrive, so
// the stage tests can compare the sequence of display decisions instead of real controls. Every
// other override does nothing. The queries give fixed answers: the skin counts as built, there is
// no window handle, the exit question is closed and size texts are empty.
class RecordingMainView : public MainView {
 public:
  // One call of the download panel: its name and what it showed.
  struct Call {
    std::string name;
    // Only "state" entries set this; the other calls store -1 because they carry no
    // DownloadUiState.
    int32_t state = -1;
    std::wstring text;
    // Only the fields a call passes are filled in; the rest keep the ProgressFigures defaults.
    ProgressFigures figures;
  };
  // The view only appends, so a test reads the whole history from the start and indexes it by call
  // order.
  std::vector<Call> calls;

  void ShowDownloadState(DownloadUiState state, const std::wstring& infoText) override {
    calls.push_back({"state", state, infoText, {}});
  }
  void ShowProgressFigures(const std::wstring& infoText, const ProgressFigures& figures) override {
    calls.push_back({"figures", -1, infoText, figures});
  }
  // The stalled bar is kept in figures.bar and the text is left empty, so it compares like any
  // other call.
  void ShowStalledProgress(uint32_t bar) override {
    ProgressFigures figures;
    figures.bar = bar;
    calls.push_back({"stalled", -1, L"", figures});
  }
  // The percent text goes to figures.percent_text and the byte total to figures.total; speed, time
  // left and bar stay at their defaults.
  void ShowInstallStep(const std::wstring& infoText, const std::wstring& percentText,
                       double totalBytes) override {
    ProgressFigures figures;
    figures.percent_text = percentText;
    figures.total = totalBytes;
    calls.push_back({"install_step", -1, infoText, figures});
  }
  void ShowInstallFailText(const std::wstring& text) override {
    calls.push_back({"fail_text", -1, text, {}});
  }

  // The rest shows nothing a test looks at.
  void CreateMainWindow() override {}
  bool IsSkinBuilt() const override { return true; }
  HWND GetViewHandle() const override { return nullptr; }
  void SetWindowVisible(bool) override {}
  void StartInstall() override {}
  void SetInfoText(const std::wstring&) override {}
  void SetPercentText(const std::wstring&) override {}
  void SetProgress(uint32_t) override {}
  void SetTimeLeft(int32_t) override {}
  void SetInstallPathText(const std::wstring&) override {}
  void UpdateMask(int) override {}
  void ShowBottomLayout(bool) override {}
  void EnableInstallButton(bool) override {}
  void ShowInstallPathLayout(bool) override {}
  void ShowSettingButton(bool) override {}
  void ShowInstallingLayout() override {}
  void SwitchToInstalling() override {}
  void HideInstallingLayout() override {}
  void ShowInstallFailLayout() override {}
  void ShowStartGameBtn(bool, bool) override {}
  void ShowDiskState(bool) override {}
  void ShowExitInstallationTips(bool) override {}
  bool ExitQuestionOpen() const override { return false; }
  void RewordExitQuestion() override {}
  void ShowAndActivate() override {}
  void ShowErrorInfo(bool, const std::wstring&) override {}
  void UpdateDiskUsage(double, double, double) override {}
  std::wstring SizeMessageText(SizeMessage, uint64_t) const override { return std::wstring(); }
};
