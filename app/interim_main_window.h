// A plain stand-in for the skinned main window until that window is part of
// the program: the same operations, a captioned window that can be found,
// shown and closed, and nothing drawn in it.
#pragma once

#include <windows.h>

#include <string>

#include "bus/control_base.h"

class MiniManager;

constexpr wchar_t kMainWindowCaption[] = L"Morvessa\u4e0b\u8f7d\u5668";

class MainWindow : public control_base {
 public:
  explicit MainWindow(MiniManager* owner);
  ~MainWindow() override;

  bool CreateMainWindow();
  HWND GetHWND() const { return m_wnd; }
  void ShowWindow(bool show);
  void ShowAndActivate();
  void StartInstall();

  void UpdateMask(int show) { (void)show; }
  void ShowInstallPathLayout(bool show) { (void)show; }
  void ShowSettingButton(bool show) { (void)show; }
  void ShowBottomLayout(bool show) { (void)show; }
  void ShowInstallingLayout() {}
  void HideInstallingLayout() {}
  void ShowStartGameBtn(bool show, bool enable) { (void)show, (void)enable; }
  void ShowInstallFailLayout() {}
  void ShowExitInstallationTips(bool show) { (void)show; }

 private:
  static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

  MiniManager* m_owner;
  HWND m_wnd = nullptr;
};
