// MainWindow: construction, bus subscriptions, creation, the window
// procedure, the agreement-error timer, the grey mask and the tray menu.
#include "ui/main_window.h"

#include <shlwapi.h>

#include "app/install_path.h"
#include "app/window_owner.h"
#include "app/ui_language.h"
#include "bus/login_messages.h"
#include "bus/report_messages.h"
#include "bus/repo_messages.h"
#include "common/cmdline.h"
#include "common/path_util.h"
#include "common/registry_text.h"
#include "ui/display_text.h"
#include "ui/skinned_window.h"
#include "ui/window_scale.h"
#include "common/startup_trace.h"

namespace {

Logger g_mainWindowLog("MainWindow");

// Overlays open behind the grey mask; never below 0.
int g_maskOverlayCount = 0;

// The window's big icon is loaded at 48 pixels and the tray's at 32.
constexpr int kWindowIconSize = 48;
constexpr int kTrayIconSize = 32;

// Loads the .ico at the given square size; a missing or unreadable file gives a null handle.
HICON LoadIconFile(const std::wstring& path, int size) {
  return static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

// "icon.ico" beside the executable; empty when the folder is unknown.
std::wstring IconFilePath() {
  // GetModuleDir reports through its return value whether moduleDir was filled.
  std::wstring moduleDir;
  return GetModuleDir(moduleDir) ? PathJoin(moduleDir, L"icon.ico") : std::wstring();
}

}  // namespace

MainWindow::MainWindow(WindowOwner* owner) : m_trayIcon(this) {
  m_owner = owner;
  // Subscribing here puts the handlers in place before CreateMainWindow runs.
  SubscribeBroadcasts();
}

MainWindow::~MainWindow() = default;

LPCTSTR MainWindow::GetWindowClassName() const { return kMainWindowClassName; }

UINT MainWindow::GetClassStyle() const { return CS_HREDRAW | CS_VREDRAW; }

void MainWindow::OnFinalMessage(HWND /*window*/) {}

void MainWindow::SubscribeBroadcasts() {
  // Login and logout broadcasts are subscribed with handlers that do nothing.
  subscribe_message_broadcast<i_broadcast_login_success>(
      [](const std::shared_ptr<i_broadcast_login_success>&) {});
  subscribe_message_broadcast<i_broadcast_logout_success>(
      [](const std::shared_ptr<i_broadcast_logout_success>&) {});
  subscribe_message_broadcast<i_broadcast_repo_info_update>(
      [this](const std::shared_ptr<i_broadcast_repo_info_update>& msg) { OnRepoInfoUpdate(msg); });
  subscribe_message_broadcast<i_broadcast_version_info_respond>(
      [this](const std::shared_ptr<i_broadcast_version_info_respond>& msg) { OnRepoInfoRes(msg); });
}

void MainWindow::OnRepoInfoRes(const std::shared_ptr<i_broadcast_version_info_respond>& msg) {
  if (!msg) return;
  // The key-file configuration counts as present when the reply's ret is nonzero or it names a
  // path; ret 0 with an empty path gives false.
  m_bKeyFileCfgExists = msg->ret != 0 || !msg->key_file_path.empty();
  g_mainWindowLog.LogE(L"[MiniManager] OnRepoInfoRes m_bKeyFileCfgExists=%d", m_bKeyFileCfgExists ? 1 : 0);
}

void MainWindow::CreateMainWindow() {
  // A silent install creates the window hidden, never shows it and never gets a tray icon.
  const bool silent = IsSilentInstall();
  if (silent) m_log.LogT(L"[MainWindow::CreateMainWindow()]unvisible for silent install");
  Create(nullptr, kMainWindowCaption, silent ? kMainWindowStyleHidden : kMainWindowStyleVisible,
         WS_EX_WINDOWEDGE, 0, 0, kMainWindowWidth, kMainWindowHeight);
  // Create has already run OnCreate through WM_CREATE by the time this flag is set.
  m_created = true;

  const std::wstring iconPath = IconFilePath();
  if (!iconPath.empty()) m_windowIcon.reset(LoadIconFile(iconPath, kWindowIconSize));
  // Sent even when no icon was loaded; the null handle then leaves the window without a big icon.
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_windowIcon.get()));
  CenterWindow();

  if (!silent) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    m_log.LogT(L"[MainWindow::CreateMainWindow()]show max for unsilent install");
    ShowAndActivate();
  }
  // The agreement state is set for silent installs too, before the early return below.
  InitAgreementState();
  if (silent) return;

  // The tray icon is not part of the first picture: it follows the first paint.
  m_trayPending = true;
  // ShowAndActivate may already have led to the first paint; if so the tray is made now, otherwise
  // OnPainted makes it, and either way CreateTrayIcon does its work once.
  if (m_painted) CreateTrayIcon();
}

void MainWindow::CreateTrayIcon() {
  // Clearing the pending flag before the work makes any later call return at once; a silent
  // install never sets it, so it never gets a tray.
  if (!m_trayPending) return;
  m_trayPending = false;
  m_log.LogT(L"[MainWindow::CreateMainWindow()]create tray for unsilent install");
  const std::wstring iconPath = IconFilePath();
  if (!iconPath.empty()) m_trayIconImage.reset(LoadIconFile(iconPath, kTrayIconSize));
  // The listener for the taskbar's re-creation is registered only when the tray's own window was
  // made; Create is called either way.
  if (m_trayIcon.CreateWnd(false) && m_trayIcon.GetWnd()) m_trayIcon.ListenForTaskbarCreated();
  m_trayIcon.Create(m_trayIconImage.get());
}

LRESULT MainWindow::OnCreate() {
  m_pm.Init(m_hWnd);
  ApplyWindowScale(m_pm, m_hWnd);
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(kMainSkinFile, nullptr, &m_pm);
  // A skin that fails to build is logged and recorded in m_skinBuilt, and the null root is still
  // attached, so the steps below still run.
  m_skinBuilt = root != nullptr;
  if (!root) g_mainWindowLog.LogE(L"cannot build the main window from %s", kMainSkinFile);
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  InitControls();
  SendLaunchReport();

  const std::wstring installedIcon = ReadHkcuString(kUninstallKey, L"DisplayIcon");
  // The overwrite page is shown when the registry's DisplayIcon names a file that exists; the
  // prompt text is filled below either way.
  if (!installedIcon.empty() && ::PathFileExistsW(installedIcon.c_str())) ShowOverwriteTips(true);
  InitOverwriteTips();

  ::SetWindowTextW(m_hWnd, kMainWindowCaption);
  return 0;
}

void MainWindow::SendLaunchReport() {
  auto report = std::make_shared<i_service_data_report>();
  report->action = "launch_downloader";
  report->ext_content = "";
  // One launch report is sent for each window creation.
  invoke_service(report);
}

void MainWindow::InitOverwriteTips() {
  m_pOverwriteContent = DuiLib::FindControlAs<DuiLib::CLabelUI>(m_pm, L"txt_overwrite_content");
  if (!m_pOverwriteContent) return;
  m_installedVersion = ReadHkcuString(kUninstallKey, L"DisplayVersion");
  // An empty DisplayVersion gives the plain already-installed text; otherwise the version, in
  // parentheses, takes the place of "{installed}".
  m_pOverwriteContent->SetText(FormatInstalledPrompt(m_installedVersion));
}

DuiLib::CControlUI* MainWindow::Find(const wchar_t* name) const { return m_pm.FindControl(name); }

void MainWindow::InitControls() {
  using namespace DuiLib;
  // A control missing from the skin leaves its pointer null.
  m_pBtnClose = FindControlAs<CButtonUI>(m_pm, L"ButtonClose");
  m_pBtnMin = FindControlAs<CButtonUI>(m_pm, L"ButtonMin");
  m_pBtnSpeed = FindControlAs<CButtonUI>(m_pm, L"ButtonSpeed");
  m_pBtnLogin = FindControlAs<CButtonUI>(m_pm, L"LECLoginBtn");
  m_pBtnLogout = FindControlAs<CButtonUI>(m_pm, L"LECLogoutBtn");
  m_pBtnInstall = FindControlAs<CButtonUI>(m_pm, L"btn_install");
  m_pBtnStartGame = FindControlAs<CButtonUI>(m_pm, L"btn_start_game");
  m_pCheckReadTx = FindControlAs<COptionUI>(m_pm, L"CheckReadTx");
  m_pBtnReadTx = FindControlAs<CButtonUI>(m_pm, L"ButtonUIReadTx");
  m_pBtnReadGamePrivacy = FindControlAs<CButtonUI>(m_pm, L"ButtonUIReadGamePrivacyTx");
  m_pBtnReadChildPrivacy = FindControlAs<CButtonUI>(m_pm, L"ButtonUIReadChildPrivacyTx");
  m_pTextUserProError = FindControlAs<CLabelUI>(m_pm, L"TextUserProError");
  m_pTextInfo = FindControlAs<CLabelUI>(m_pm, L"TextUIInfo");
  m_pTextPercent = FindControlAs<CLabelUI>(m_pm, L"TextUIPercent");
  m_pTextSpeed = FindControlAs<CLabelUI>(m_pm, L"TextUISpeed");
  m_pTextLeft = FindControlAs<CLabelUI>(m_pm, L"TextUILeft");
  m_pTextInstallFail = FindControlAs<CLabelUI>(m_pm, L"TextUIInstallFail");
  m_pBtnRestart = FindControlAs<CButtonUI>(m_pm, L"ButtonRestart");
  m_pProgress = FindControlAs<CProgressUI>(m_pm, L"ProgressUI1");
  m_pBtnPause = FindControlAs<CButtonUI>(m_pm, L"ButtonUIDLPause");
  m_pBtnResume = FindControlAs<CButtonUI>(m_pm, L"ButtonUIDLStart");
  m_pBtnSetting = FindControlAs<CButtonUI>(m_pm, L"ButtonUISetting");
  m_pBtnSettingBack = FindControlAs<CButtonUI>(m_pm, L"ButtonUISettingBack");
  m_pTxtInstallPath = FindControlAs<CLabelUI>(m_pm, L"txt_install_path");
  m_pBtnBrowse = FindControlAs<CButtonUI>(m_pm, L"ButtonBrowse");
  m_pTextErrorInfo = FindControlAs<CLabelUI>(m_pm, L"TextErrorInfo");
  m_pTextPkgSizeInfo = FindControlAs<CLabelUI>(m_pm, L"TextPkgSizeInfo");
  m_pExitInstallContainer = Find(L"ExitInstallContainer");
  m_pTxtCancelTips = FindControlAs<CLabelUI>(m_pm, L"txt_cancel_tips");
  m_pBtnSure = FindControlAs<CButtonUI>(m_pm, L"ButtonUISure");
  m_pBtnCancel = FindControlAs<CButtonUI>(m_pm, L"ButtonUICancel");
  m_pBtnInstallClose = FindControlAs<CButtonUI>(m_pm, L"BtnInstallClose");
  m_pBtnStop = Find(L"btn_stop");
  m_pSetSpeedDlg = Find(L"SetSpeedDlgCtn");
  m_pSSDlgClose = FindControlAs<CButtonUI>(m_pm, L"SSDlgClose");
  m_pSSDlgOK = FindControlAs<CButtonUI>(m_pm, L"SSDlgOK");
  m_pSSDlgCancel = FindControlAs<CButtonUI>(m_pm, L"SSDlgCancel");
  m_pSSDlgOptNoLimit = FindControlAs<COptionUI>(m_pm, L"SSDlgOptNoLimit");
  m_pSSDlgOptLimit = FindControlAs<COptionUI>(m_pm, L"SSDlgOptLimit");
  m_pSSDlgSpeedEdit = FindControlAs<CEditUI>(m_pm, L"SSDlgSpeedEdit");
  m_pWndMask = Find(L"wnd_mask");
  m_pBtnLink = FindControlAs<CButtonUI>(m_pm, L"ButtonUILink");
  m_pUserInstallPara = FindControlAs<COptionUI>(m_pm, L"UserInstallPara");
  m_pGameAtRun = FindControlAs<COptionUI>(m_pm, L"GameAtRun");
  m_pBottomLayout = Find(L"BottomLayout");
  m_pInstallPathLayout = Find(L"InstallPathLayout");
  m_pOperationBtn = Find(L"OperationBtn");
  m_pErrorPromptLayout = Find(L"ErrorPromptLayout");
  m_pAdvanceSettingLayout = Find(L"AdvanceSettingLayout");
  m_pInstallingLayout = Find(L"InstallingLayout");
  m_pBottomInstallStateLayout = Find(L"BottomInstallStateLayout");
  m_pInstallingCenterPlaceholder = Find(L"InstallingCenterPlaceholder");
  m_pProgressLayout = Find(L"PrggressLayout");
  m_pInstallFailLayout = Find(L"InstallFailLayout");
  m_pInstallCompleteLayout = Find(L"InstallCompleteLayout");
  m_pPageOverwriteTips = Find(L"page_overwrite_tips");
  m_pLayoutSpeed = Find(L"layout_speed");
  m_pCtnSpeed = Find(L"ctn_speed");
  m_pTextDownloadSize = FindControlAs<CLabelUI>(m_pm, L"TextUIDownloadSize");
  m_pCtnSlider = Find(L"ctn_slider");
  m_pDiskState = Find(L"fr_disk_state");
  m_pDiskIconSpace = Find(L"disk_tips_ico_space");
  m_pDiskIconWarning = Find(L"disk_tips_ico_warning");
  m_pDiskIconWait = Find(L"disk_tips_ico_wait");
  m_pDiskUsage = Find(L"fr_disk_usage");
  m_pTxtTotalSize = FindControlAs<CLabelUI>(m_pm, L"txt_total_size");
  m_pTxtDiskUsed = FindControlAs<CLabelUI>(m_pm, L"txt_disk_used");
  m_pTxtDiskFree = FindControlAs<CLabelUI>(m_pm, L"txt_disk_free");
  m_pDiskUsedBar = Find(L"ctn_disk_used_size");
  m_pNeedSizeBar = Find(L"ctn_need_size");
  BuildCommands();
}

void MainWindow::InitAgreementState() {
  // Three cases: an agreement box with an owner, a box without an owner, and no box at all.
  if (m_pCheckReadTx && m_owner) {
    ShowBottomLayout(true);
    // When the owner requires reading the agreement, the box starts unchecked and the install
    // button is left as it is; otherwise install is enabled at once.
    if (m_owner->need_read_tx()) {
      m_pCheckReadTx->Selected(false, true);
    } else {
      EnableInstallButton(true);
    }
  } else if (m_pCheckReadTx) {
    // Without an owner the box is hidden and disabled, and the install button is not enabled here.
    m_pCheckReadTx->SetVisible(false);
    m_pCheckReadTx->SetEnabled(false);
  } else {
    // With no agreement box in the skin, the bottom layout is hidden and install is enabled
    // straight away.
    ShowBottomLayout(false);
    EnableInstallButton(true);
  }
  // The link button shows only with an owner whose bg_link is not empty.
  if (m_pBtnLink) m_pBtnLink->SetVisible(m_owner && !m_owner->bg_link().empty());
  // The speed button is only ever made visible here, never hidden.
  if (m_pBtnSpeed && m_owner && m_owner->set_speed_visible()) m_pBtnSpeed->SetVisible(true);
}

LRESULT MainWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      // The tray icon is removed before the owner is told of the exit.
      m_trayIcon.OnDestroy();
      if (m_owner) m_owner->OnUserExit();
      return 0;
    case WM_CLOSE:
      // Before the quit only a close from outside comes here (Alt+F4, the
      // taskbar, a task manager): it is the close button's, which asks first
      // during the download and keeps the folder. The quit's own close goes on.
      if (m_owner && !m_owner->quit_started()) {
        OnCloseFromOutside();
        return 0;
      }
      // During the quit, the close passes on with result preset to 1, first to the skinned handler
      // and then to the base class.
      result = 1;
      break;
    case WM_COMMAND:
      // These commands come from the tray menu: Exit takes the same path as a close from outside,
      // and Open shows and activates the window.
      if (LOWORD(wParam) == kTrayCommandExit) {
        OnCloseFromOutside();
        return 0;
      }
      if (LOWORD(wParam) == kTrayCommandOpen) {
        ShowAndActivate();
        return 0;
      }
      break;
    case WM_TIMER:
      // Only the agreement-error timer is taken here; any other timer goes on to the skin.
      if (wParam == kAgreementErrorTimerId) {
        OnAgreementTimer();
        return 0;
      }
      break;
    default:
      break;
  }
  if (HandleSkinnedWindowMessage(msg, wParam, lParam, m_hWnd, m_pm, result)) {
    // The first WM_PAINT that the skinned handler takes marks the first paint.
    if (msg == WM_PAINT) OnPainted();
    return result;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void MainWindow::OnPainted() {
  // Runs once; later paints return here.
  if (m_painted) return;
  m_painted = true;
  TraceStartupStep("first_paint");
  CreateTrayIcon();
}

void MainWindow::OnAgreementTimer() {
  ::KillTimer(m_hWnd, kAgreementErrorTimerId);
  if (m_pTextUserProError) m_pTextUserProError->SetVisible(false);
}

void MainWindow::RestartAgreementTimer() {
  // Without a window there is no timer to start.
  if (!m_hWnd) return;
  ::KillTimer(m_hWnd, kAgreementErrorTimerId);
  // A timer starter, when set, takes the place of SetTimer, with the same handle, id and timeout.
  if (m_timerStarter) {
    m_timerStarter(m_hWnd, kAgreementErrorTimerId, kAgreementErrorTimeoutMs);
  } else {
    ::SetTimer(m_hWnd, kAgreementErrorTimerId, kAgreementErrorTimeoutMs, nullptr);
  }
}

void MainWindow::UpdateMask(int type) { SetMaskImage(type); }

void MainWindow::SetMaskImage(int type) {
  if (!m_pWndMask) return;
  // The mask's height comes from the skin's initial height converted back through the DPI object,
  // so it is given in unscaled skin units.
  const int skinHeight = m_pm.GetDPIObj()->ScaleBack(m_pm.GetInitSize().cy);
  m_pWndMask->SetAttribute(L"height", std::to_wstring(skinHeight));
  // Types 0 and 1 share the normal image, 2 uses the large one, and any other type clears the
  // image.
  if (type == 0 || type == 1) {
    m_pWndMask->SetBkImage(L"mask_normal.png");
  } else if (type == 2) {
    m_pWndMask->SetBkImage(L"mask_large.png");
  } else {
    m_pWndMask->SetBkImage(L"");
  }
}

void MainWindow::ShowMask(bool show) {
  // The count is shared by every MainWindow, and hides beyond the shows stop at 0; with two shows
  // and one hide the count is 1 and the mask stays up.
  g_maskOverlayCount += show ? 1 : -1;
  if (g_maskOverlayCount < 1) g_maskOverlayCount = 0;
  if (!m_pWndMask) return;
  // Visibility changes only when it disagrees with the count: the mask is hidden at 0 and shown
  // above 0.
  if (m_pWndMask->IsVisible() && g_maskOverlayCount == 0) {
    m_pWndMask->SetVisible(false);
  } else if (!m_pWndMask->IsVisible() && g_maskOverlayCount > 0) {
    m_pWndMask->SetVisible(true);
  }
}

int MainWindow::GetMaskOverlayCount() { return g_maskOverlayCount; }

// Sets the shared count back to 0.
void MainWindow::ResetMaskOverlayCountForTest() { g_maskOverlayCount = 0; }

void MainWindow::ShowTrayMenu() {
  // ScopedMenu releases the loaded menu when the function returns.
  ScopedMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayMenuResourceId)));
  if (!menu.is_valid()) return;
  // The popup belongs to the loaded menu and goes with it.
  HMENU popup = ::GetSubMenu(menu.get(), 0);
  if (!popup) return;
  // The popup's texts are set before it is shown.
  SetTrayMenuTexts(popup);
  // The menu opens at the cursor; without TPM_RETURNCMD, the chosen item arrives as WM_COMMAND at
  // this window, where HandleMessage acts on the tray commands.
  POINT cursor = {};
  ::GetCursorPos(&cursor);
  ::TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
}
