// MainWindow: the program's one visible window. A skinned window of the UI
// kit built from "UISkinQuillrun.xml"; the controller and the stages drive
// it through MainView (app/main_view.h), and its clicks go back to the
// controller (Notify, in main_window_commands.cpp). UI thread only.
//
// Files: main_window.cpp (construction, creation, window procedure, mask,
// tray menu), main_window_display.cpp (display operations),
// main_window_commands.cpp (Notify and the install, speed-limit and log-out
// commands); its texts are formatted by ui/display_text.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/main_view.h"
#include "bus/control_base.h"
#include "common/logger.h"
#include "common/scoped_handle.h"
#include "lib_src/duilib/UIlib.h"
#include "ui/my_tray_icon.h"

class WindowOwner;
class i_broadcast_repo_info_update;
class i_broadcast_version_info_respond;

// Window messages, ids and texts shared with the tray icon and the tests.
constexpr wchar_t kMainWindowClassName[] = L"MainWindow";
constexpr wchar_t kMainSkinFile[] = L"UISkinQuillrun.xml";
constexpr int kMainWindowWidth = 462;
constexpr int kMainWindowHeight = 652;
constexpr DWORD kMainWindowStyleHidden = 0x86CA0000;   // popup, caption, system menu, minimise box
constexpr DWORD kMainWindowStyleVisible = 0x96CA0000;  // the same with WS_VISIBLE
constexpr UINT_PTR kAgreementErrorTimerId = 1224;
constexpr UINT kAgreementErrorTimeoutMs = 3000;
constexpr UINT kTrayMenuResourceId = 101;
constexpr WORD kTrayCommandExit = 40003;
constexpr WORD kTrayCommandOpen = 40004;

// Disk-state icons of the folder view.
enum DiskStateIcon : int { kDiskStateSpace = 0, kDiskStateWarning = 1, kDiskStateWait = 2 };

class MainWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public control_base, public MainView {
 public:
  explicit MainWindow(WindowOwner* owner);
  ~MainWindow() override;

  // CWindowWnd
  LPCTSTR GetWindowClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND window) override;

  // INotifyUI: clicks, selections and text changes, each run by the command
  // of its control and type (main_window_commands.cpp).
  void Notify(DuiLib::TNotifyUI& msg) override;

  // Creates the window (hidden in a silent run), its icons and tray icon.
  void CreateMainWindow() override;
  HWND GetViewHandle() const override { return GetHWND(); }
  void SetWindowVisible(bool visible) override { ShowWindow(visible); }
  void InitAgreementState();

  // Commands (main_window_commands.cpp).
  bool CheckInstallOptions();
  void StartInstall() override;
  void PauseDownload();
  void ResumeDownload();
  void RequestLogoutTips();
  void ShowSpeedLimitDialog(bool show);
  void InitSpeedLimitDialog();
  void SetSpeedLimitMode(bool limited);
  bool ReadSpeedLimit(int32_t& limit);
  void ShowTrayMenu();

  // Grey mask behind the overlays.
  void UpdateMask(int type) override;
  void SetMaskImage(int type);
  void ShowMask(bool show);
  // Overlays currently open (process-wide, UI thread).
  static int GetMaskOverlayCount();
  static void ResetMaskOverlayCountForTest();

  // Texts and numbers of the installing view.
  void SetInfoText(const std::wstring& text) override;
  void SetPercentText(const std::wstring& text) override;
  void SetSpeedText(double speed);
  void SetProgress(uint32_t percent) override;
  void SetTimeLeft(int32_t seconds) override;
  void UpdateDownloadSize(double finished, double total);
  void ShowInstallFailText(const std::wstring& text) override;
  void SetInstallPathText(const std::wstring& text) override;

  // The download panel by state and figures.
  void ShowDownloadState(DownloadUiState state, const std::wstring& infoText) override;
  void ShowProgressFigures(const std::wstring& infoText, const ProgressFigures& figures) override;
  void ShowStalledProgress(uint32_t bar) override;
  void ShowInstallStep(const std::wstring& infoText, const std::wstring& percentText,
                       double totalBytes) override;
  std::wstring SizeMessageText(SizeMessage message, uint64_t bytes) const override;

  // Views and buttons.
  void ShowBottomLayout(bool show) override;
  void EnableInstallButton(bool enable) override;
  void ShowInstallPathLayout(bool show) override;
  void SwitchToInstalling() override;
  void CloseAdvanceSetting();
  void ShowSettingButton(bool show) override;
  void ShowInstallingLayout() override;
  void HideInstallingLayout() override;
  void ShowInstallFailLayout() override;
  void ShowStartGameBtn(bool show, bool enable) override;
  void SetPauseResumeButtons(bool show, bool running);
  void ShowSpeedLayout(bool show, bool hideDetails);
  void ShowStopButton(bool show);
  void ShowOverwriteTips(bool show);
  void ShowDiskState(bool show) override;
  void SetDiskStateIcon(int state);
  void ShowExitInstallationTips(bool show) override;
  bool ExitQuestionOpen() const override;
  void RewordExitQuestion() override;
  void ShowAndActivate() override;

  // Errors and panels.
  void ShowErrorInfo(bool isError, const std::wstring& text) override;
  void ShowAgreementError(bool show);
  void UpdateDiskUsage(double total, double free, double needed) override;

  // Bus handlers.
  void OnRepoInfoUpdate(const std::shared_ptr<i_broadcast_repo_info_update>& msg);
  void OnRepoInfoRes(const std::shared_ptr<i_broadcast_version_info_respond>& msg);

  DuiLib::CPaintManagerUI& GetPaintManager() { return m_pm; }

  CMyTrayIcon& GetTrayIcon() { return m_trayIcon; }
  bool IsCreated() const { return m_created; }
  // False when the window exists but its skin gave no control tree.
  bool IsSkinBuilt() const override { return m_skinBuilt; }
  bool IsDiskStateShown() const { return m_diskStateShown; }
  bool IsKeyFileCfgExists() const { return m_bKeyFileCfgExists; }
  WindowOwner* GetOwner() const { return m_owner; }

  // Starts a timer of the window: SetTimer, unless a test takes the request
  // and delivers WM_TIMER itself instead of waiting for it.
  using TimerStarter = std::function<void(HWND window, UINT_PTR id, UINT elapseMs)>;
  void SetTimerStarterForTest(TimerStarter starter) { m_timerStarter = std::move(starter); }

 private:
  LRESULT OnCreate();
  void InitControls();

  // The commands of the controls, one per control and notification type,
  // built once the controls are found (main_window_commands.cpp).
  using CommandKey = std::pair<const DuiLib::CControlUI*, std::wstring>;
  void BuildCommands();
  void AddCommand(DuiLib::CControlUI* control, const wchar_t* type, std::function<void()> command);
  void AddCaptionCommands();
  void AddFolderCommands();
  void AddDownloadCommands();
  void AddExitCommands();
  void AddSpeedDialogCommands();
  void AddLinkCommands();
  void OnCloseClicked();
  // A close from outside (Alt+F4, the taskbar, a task manager) or the tray's exit.
  void OnCloseFromOutside();
  void OnStopClicked();
  void OnExitConfirmed();
  void SetExitQuestionText();
  void OnAgreementTickChanged();
  void OnSpeedLimitConfirmed();
  void OnSpeedLimitTextChanged();

  void SubscribeBroadcasts();
  void SendLaunchReport();
  void InitOverwriteTips();
  void OnAgreementTimer();
  void OnPainted();
  void CreateTrayIcon();
  void RestartAgreementTimer();
  void ShowDiskUsageOf(const std::wstring& path, uint64_t neededBytes);
  DuiLib::CControlUI* Find(const wchar_t* name) const;

  DuiLib::CPaintManagerUI m_pm;
  WindowOwner* m_owner = nullptr;
  // Loaded from "icon.ico"; they outlive the tray icon that shows one.
  ScopedIcon m_windowIcon;
  ScopedIcon m_trayIconImage;
  CMyTrayIcon m_trayIcon;

  // Control references, found once by InitControls; null when the skin has none.
  DuiLib::CButtonUI* m_pBtnClose = nullptr;
  DuiLib::CButtonUI* m_pBtnMin = nullptr;
  DuiLib::CButtonUI* m_pBtnSpeed = nullptr;
  DuiLib::CButtonUI* m_pBtnLogin = nullptr;
  DuiLib::CButtonUI* m_pBtnLogout = nullptr;
  DuiLib::CButtonUI* m_pBtnInstall = nullptr;
  DuiLib::CButtonUI* m_pBtnStartGame = nullptr;
  DuiLib::COptionUI* m_pCheckReadTx = nullptr;
  DuiLib::CButtonUI* m_pBtnReadTx = nullptr;
  DuiLib::CButtonUI* m_pBtnReadGamePrivacy = nullptr;
  DuiLib::CButtonUI* m_pBtnReadChildPrivacy = nullptr;
  DuiLib::CLabelUI* m_pTextUserProError = nullptr;
  DuiLib::CLabelUI* m_pTextInfo = nullptr;
  DuiLib::CLabelUI* m_pTextPercent = nullptr;
  DuiLib::CLabelUI* m_pTextSpeed = nullptr;
  DuiLib::CLabelUI* m_pTextLeft = nullptr;
  DuiLib::CLabelUI* m_pTextInstallFail = nullptr;
  DuiLib::CButtonUI* m_pBtnRestart = nullptr;
  DuiLib::CProgressUI* m_pProgress = nullptr;
  DuiLib::CButtonUI* m_pBtnPause = nullptr;
  DuiLib::CButtonUI* m_pBtnResume = nullptr;
  DuiLib::CButtonUI* m_pBtnSetting = nullptr;
  DuiLib::CButtonUI* m_pBtnSettingBack = nullptr;
  DuiLib::CLabelUI* m_pTxtInstallPath = nullptr;
  DuiLib::CButtonUI* m_pBtnBrowse = nullptr;
  DuiLib::CLabelUI* m_pTextErrorInfo = nullptr;
  DuiLib::CLabelUI* m_pTextPkgSizeInfo = nullptr;
  DuiLib::CControlUI* m_pExitInstallContainer = nullptr;
  DuiLib::CLabelUI* m_pTxtCancelTips = nullptr;
  DuiLib::CButtonUI* m_pBtnSure = nullptr;
  DuiLib::CButtonUI* m_pBtnCancel = nullptr;
  DuiLib::CButtonUI* m_pBtnInstallClose = nullptr;
  DuiLib::CControlUI* m_pBtnStop = nullptr;
  DuiLib::CControlUI* m_pSetSpeedDlg = nullptr;
  DuiLib::CButtonUI* m_pSSDlgClose = nullptr;
  DuiLib::CButtonUI* m_pSSDlgOK = nullptr;
  DuiLib::CButtonUI* m_pSSDlgCancel = nullptr;
  DuiLib::COptionUI* m_pSSDlgOptNoLimit = nullptr;
  DuiLib::COptionUI* m_pSSDlgOptLimit = nullptr;
  DuiLib::CEditUI* m_pSSDlgSpeedEdit = nullptr;
  DuiLib::CControlUI* m_pWndMask = nullptr;
  DuiLib::CButtonUI* m_pBtnLink = nullptr;
  DuiLib::COptionUI* m_pUserInstallPara = nullptr;
  DuiLib::COptionUI* m_pGameAtRun = nullptr;
  DuiLib::CControlUI* m_pBottomLayout = nullptr;
  DuiLib::CControlUI* m_pInstallPathLayout = nullptr;
  DuiLib::CControlUI* m_pOperationBtn = nullptr;
  DuiLib::CControlUI* m_pErrorPromptLayout = nullptr;
  DuiLib::CControlUI* m_pAdvanceSettingLayout = nullptr;
  DuiLib::CControlUI* m_pInstallingLayout = nullptr;
  DuiLib::CControlUI* m_pBottomInstallStateLayout = nullptr;
  DuiLib::CControlUI* m_pInstallingCenterPlaceholder = nullptr;
  DuiLib::CControlUI* m_pProgressLayout = nullptr;
  DuiLib::CControlUI* m_pInstallFailLayout = nullptr;
  DuiLib::CControlUI* m_pInstallCompleteLayout = nullptr;
  DuiLib::CControlUI* m_pPageOverwriteTips = nullptr;
  DuiLib::CControlUI* m_pLayoutSpeed = nullptr;
  DuiLib::CControlUI* m_pCtnSpeed = nullptr;
  DuiLib::CLabelUI* m_pTextDownloadSize = nullptr;
  DuiLib::CControlUI* m_pCtnSlider = nullptr;
  DuiLib::CControlUI* m_pDiskState = nullptr;
  DuiLib::CControlUI* m_pDiskIconSpace = nullptr;
  DuiLib::CControlUI* m_pDiskIconWarning = nullptr;
  DuiLib::CControlUI* m_pDiskIconWait = nullptr;
  DuiLib::CControlUI* m_pDiskUsage = nullptr;
  DuiLib::CLabelUI* m_pTxtTotalSize = nullptr;
  DuiLib::CLabelUI* m_pTxtDiskUsed = nullptr;
  DuiLib::CLabelUI* m_pTxtDiskFree = nullptr;
  DuiLib::CControlUI* m_pDiskUsedBar = nullptr;
  DuiLib::CControlUI* m_pNeedSizeBar = nullptr;

  std::map<CommandKey, std::function<void()>> m_commands;
  TimerStarter m_timerStarter;

  Logger m_log{"MainWindowLog"};
  bool m_created = false;
  bool m_skinBuilt = false;
  bool m_painted = false;
  bool m_trayPending = false;
  bool m_diskStateShown = false;
  bool m_bKeyFileCfgExists = true;
  std::wstring m_installedVersion;
  DuiLib::CLabelUI* m_pOverwriteContent = nullptr;
};
