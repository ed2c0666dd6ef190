// The main window on its real skin: creation, caption hit test, the display
// operations, the grey mask, the agreement timer and the installed prompt.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <limits>
#include <vector>

#include "bus/control_base.h"
#include "bus/report_messages.h"
#include "bus/repo_messages.h"
#include "common/cmdline.h"
#include "common/scoped_key.h"
#include "app/install_path.h"
#include "tests/ui/main_window_test_support.h"
#include "tests/duilib/test_support.h"
#include "ui/skinned_window.h"

namespace {

using main_window_test::CreatedWindow;

// Each test starts from a known state: mask overlay count at zero, the program's skin, and English
// texts. Every string compared below comes from en_US.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overlay count is static and shared by all MainWindow objects, so an overlay left open by
    // one test would otherwise raise the counts checked in the next.
    MainWindow::ResetMaskOverlayCountForTest();
    main_window_test::UseProgramSkin();
    // ASSERT ends the test at once if the language file fails to load, rather than comparing every
    // text against missing keys.
    ASSERT_TRUE(main_window_test::LoadLanguage(L"en_US"));
  }
  // The language table is global; clearing it leaves the next test to load only its own file.
  void TearDown() override { DuiLib::CLanguageTable::Clear(); }
};

// The window is built by CreatedWindow. The test checks the caption set from the skin, the
// registered class name, the outer size, visibility, and that the skin's install button was built
// into the tree.
TEST_F(MainWindowTest, CreationGivesTheCaptionedSkinnedWindow) {
  CreatedWindow w;
  HWND hwnd = w.window().GetHWND();
  ASSERT_TRUE(::IsWindow(hwnd));
  EXPECT_TRUE(w.window().IsCreated());
  wchar_t caption[64] = {};
  ::GetWindowTextW(hwnd, caption, 64);
  EXPECT_STREQ(L"Morvessa下载器", caption);
  wchar_t className[64] = {};
  ::GetClassNameW(hwnd, className, 64);
  EXPECT_STREQ(L"MainWindow", className);
  RECT rc = {};
  ::GetWindowRect(hwnd, &rc);
  // 462 by 652 is the outer window size. The mask test expects the same 652 as its fixed height,
  // and the views test expects a 462-wide drawing.
  EXPECT_EQ(462, rc.right - rc.left);
  EXPECT_EQ(652, rc.bottom - rc.top);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  EXPECT_NE(nullptr, w.Find(L"btn_install"));
}

// A MainWindow whose CreateMainWindow was never called. Every display call must return without
// touching controls, and none may raise the mask overlay count, which stays at 0.
TEST_F(MainWindowTest, OperationsBeforeTheWindowExistsDoNothing) {
  MainWindow window(nullptr);
  window.SetInfoText(L"x");
  window.SetPercentText(L"1");
  window.SetSpeedText(10);
  window.SetProgress(50);
  window.SetTimeLeft(10);
  window.UpdateDownloadSize(1, 2);
  window.ShowInstallFailText(L"x");
  window.ShowInstallPathLayout(true);
  window.SwitchToInstalling();
  window.ShowInstallingLayout();
  window.ShowInstallFailLayout();
  window.ShowStartGameBtn(true, true);
  window.ShowExitInstallationTips(true);
  window.ShowErrorInfo(true, L"x");
  window.ShowAgreementError(true);
  window.UpdateDiskUsage(100, 50, 10);
  window.ShowAndActivate();
  window.OnRepoInfoUpdate(std::make_shared<i_broadcast_repo_info_update>());
  EXPECT_FALSE(window.IsCreated());
  EXPECT_EQ(0, MainWindow::GetMaskOverlayCount());
}

// WM_NCHITTEST answers HTCAPTION, so the window can be dragged, only where the caption area is
// empty. Controls inside it, such as the close button and the title label, answer HTCLIENT so they
// keep their clicks. Client rows 0 to 39 are caption; row 40 and below are body.
TEST_F(MainWindowTest, CaptionHitTestDragsOverEmptySpaceOnly) {
  CreatedWindow w;
  HWND hwnd = w.window().GetHWND();
  // WM_NCHITTEST carries screen coordinates in lParam, so each client point is converted before
  // sending.
  auto hit = [&](int x, int y) {
    POINT pt = {x, y};
    ::ClientToScreen(hwnd, &pt);
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  // The control cases take their points from the laid-out tree, so they follow the skin rather
  // than fixed pixels.
  const RECT close = w.Find(L"ButtonClose")->GetPos();
  const RECT title = w.Find(L"title_text")->GetPos();
  const RECT gap = w.Find(L"title_gap")->GetPos();
  const struct {
    POINT pt;
    LRESULT expected;
    const char* what;
  } cases[] = {
      {{(gap.left + gap.right) / 2, 20}, HTCAPTION, "empty layout of the title bar"},
      {{2, 2}, HTCAPTION, "title bar inset"},
      {{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, HTCLIENT, "close button"},
      {{(title.left + title.right) / 2, (title.top + title.bottom) / 2}, HTCLIENT, "title label"},
      {{200, 39}, HTCAPTION, "last row of the caption"},
      {{200, 40}, HTCLIENT, "first row below the caption"},
      {{200, 400}, HTCLIENT, "body"},
  };
  // Each case's description is streamed into its failure message.
  for (const auto& c : cases) EXPECT_EQ(c.expected, hit(c.pt.x, c.pt.y)) << c.what;
  // Negative screen coordinates are read as signed halves.
  EXPECT_EQ(HTCLIENT, NcHitTestCaption(MAKELPARAM(-5, -5), hwnd, w.pm()));
  // A double-click on the caption changes nothing.
  EXPECT_EQ(0, ::SendMessageW(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0));
  // The double-click on the caption must neither return non-zero nor leave the window maximised.
  EXPECT_FALSE(::IsZoomed(hwnd));
}

// A speed of 1.5 KB/s shows with two decimals, and 1024 KB/s shows as "1.00 MB/s". A speed of 0
// keeps the last text, while 0.5 empties it. For time left, 3661 s is 1 h 1 min 1 s, shown
// "01:01:01". A value of 0 keeps the last text, 360000 s is 100 h and widens the hour field, and a
// negative value empties it. Sizes are in bytes: 1048576 is 1.00 MB and 1073741824 is 1.00 GB.
TEST_F(MainWindowTest, TextsOfTheInstallingView) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.SetPercentText(L"45");
  EXPECT_EQ(L"45%", w.Text(L"TextUIPercent"));

  m.SetSpeedText(1.5);
  EXPECT_EQ(L"1.50 KB/s", w.Text(L"TextUISpeed"));
  m.SetSpeedText(0.0);  // stalled: keeps the last speed
  EXPECT_EQ(L"1.50 KB/s", w.Text(L"TextUISpeed"));
  m.SetSpeedText(1024);
  EXPECT_EQ(L"1.00 MB/s", w.Text(L"TextUISpeed"));
  m.SetSpeedText(0.5);
  EXPECT_EQ(L"", w.Text(L"TextUISpeed"));

  m.SetTimeLeft(3661);
  EXPECT_EQ(L"01:01:01", w.Text(L"TextUILeft"));
  m.SetTimeLeft(0);
  EXPECT_EQ(L"01:01:01", w.Text(L"TextUILeft"));
  m.SetTimeLeft(360000);
  EXPECT_EQ(L"100:00:00", w.Text(L"TextUILeft"));
  m.SetTimeLeft(-5);
  EXPECT_EQ(L"", w.Text(L"TextUILeft"));

  m.UpdateDownloadSize(1048576, 1073741824);
  EXPECT_EQ(L"1.00 MB/1.00 GB", w.Text(L"TextUIDownloadSize"));
  m.SetInstallPathText(L"D:\\Morvessa");
  EXPECT_EQ(L"D:\\Morvessa", w.Text(L"txt_install_path"));
  EXPECT_EQ(L"D:\\Morvessa", w.Find(L"txt_install_path")->GetToolTip());
}

// For 0, 45 and 100 percent, the bar's value equals the percent. The marker's left padding is the
// bar width scaled by the percent: with a width of 400, 45% gives a padding of 180.
TEST_F(MainWindowTest, ProgressMovesTheBarAndItsMarker) {
  CreatedWindow w;
  w.window().ShowInstallingLayout();
  // The layout runs first so GetWidth returns the laid-out width; before layout the width is 0 and
  // every expected padding would be 0.
  w.pm().UpdateLayout();
  auto* bar = dynamic_cast<DuiLib::CProgressUI*>(w.Find(L"ProgressUI1"));
  ASSERT_NE(nullptr, bar);
  const int width = bar->GetWidth();
  const struct {
    uint32_t percent;
    int value;
  } cases[] = {{0, 0}, {45, 45}, {100, 100}};
  for (const auto& c : cases) {
    w.window().SetProgress(c.percent);
    EXPECT_EQ(c.value, bar->GetValue());
    // The expectation multiplies before dividing, as integers, so the truncation matches: 399 * 45
    // / 100 is 179.
    EXPECT_EQ(static_cast<int>(width * c.percent / 100), w.Find(L"ctn_slider")->GetPadding().left);
  }
}

// Progress that arrives before the window next lays out (the panel was just
// shown, the first paint is yet to come) still puts the marker where the bar ends.
TEST_F(MainWindowTest, MarkerFollowsProgressThatComesBeforeTheLayout) {
  // The window is shown, progress is set, and only then is layout run.
  CreatedWindow w;
  w.window().ShowInstallingLayout();
  // The progress is set while the bar has not been laid out yet, so the marker cannot be placed
  // from the bar's width at this point.
  w.window().SetProgress(90);
  // The layout that follows must place the marker from the stored 90 percent.
  w.pm().UpdateLayout();
  const int width = w.Find(L"ProgressUI1")->GetWidth();
  // Guards against a width of 0, where both sides of the next check would be 0 and prove nothing.
  ASSERT_GT(width, 0);
  EXPECT_EQ(width * 90 / 100, w.Find(L"ctn_slider")->GetPadding().left);
}

// The mask is reference counted. Each ShowMask(true) adds one overlay and each ShowMask(false)
// removes one. The mask stays visible while the count is above 0, and extra false calls leave it
// at 0 rather than going negative, so a later true shows it again with a count of 1.
TEST_F(MainWindowTest, MaskStaysWhileAnyOverlayIsOpen) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.ShowMask(true);
  m.ShowMask(true);
  EXPECT_EQ(2, MainWindow::GetMaskOverlayCount());
  EXPECT_TRUE(w.Visible(L"wnd_mask"));
  m.ShowMask(false);
  EXPECT_TRUE(w.Visible(L"wnd_mask"));
  m.ShowMask(false);
  EXPECT_FALSE(w.Visible(L"wnd_mask"));
  m.ShowMask(false);
  m.ShowMask(false);
  EXPECT_EQ(0, MainWindow::GetMaskOverlayCount());
  m.ShowMask(true);
  EXPECT_TRUE(w.Visible(L"wnd_mask"));
  EXPECT_EQ(1, MainWindow::GetMaskOverlayCount());
}

// Types 0 and 1 give the normal image, type 2 the large one, and an unknown type such as 7 empties
// the image. The fixed height stays at the window's 652 in every case.
TEST_F(MainWindowTest, MaskImageAndHeightFollowTheType) {
  CreatedWindow w;
  DuiLib::CControlUI* mask = w.Find(L"wnd_mask");
  const struct {
    int type;
    const wchar_t* image;
  } cases[] = {{0, L"mask_normal.png"}, {1, L"mask_normal.png"}, {2, L"mask_large.png"}, {7, L""}};
  for (const auto& c : cases) {
    w.window().UpdateMask(c.type);
    EXPECT_EQ(c.image, mask->GetBkImage()) << c.type;
    EXPECT_EQ(652, mask->GetFixedHeight());
  }
}

// A second ShowExitInstallationTips(true) while the question is already open adds no second
// overlay. The count stays 1, so a single false call hides both the question and the mask.
TEST_F(MainWindowTest, ExitConfirmationOpensOnceAndRaisesTheMaskOnce) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.ShowExitInstallationTips(true);
  m.ShowExitInstallationTips(true);
  EXPECT_TRUE(w.Visible(L"ExitInstallContainer"));
  EXPECT_EQ(1, MainWindow::GetMaskOverlayCount());
  EXPECT_EQ(
      L"The game is still downloading. If you close now, the download resumes next time. "
      L"Quit anyway?",
      w.Text(L"txt_cancel_tips"));
  m.ShowExitInstallationTips(false);
  EXPECT_FALSE(w.Visible(L"ExitInstallContainer"));
  EXPECT_FALSE(w.Visible(L"wnd_mask"));
  EXPECT_EQ(0, MainWindow::GetMaskOverlayCount());
}

// ShowErrorInfo(false, text) writes the text to the size line and shows the space icon.
// ShowErrorInfo(true, text) writes it to the error line and swaps the space icon for the warning
// icon.
TEST_F(MainWindowTest, ErrorInfoAndSizeInfo) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.ShowErrorInfo(false, L"Installation needs 2.00 GB");
  EXPECT_EQ(L"Installation needs 2.00 GB", w.Text(L"TextPkgSizeInfo"));
  EXPECT_TRUE(w.Visible(L"disk_tips_ico_space"));

  m.ShowErrorInfo(true, L"Invalid path");
  EXPECT_TRUE(w.Visible(L"TextErrorInfo"));
  EXPECT_EQ(L"Invalid path", w.Text(L"TextErrorInfo"));
  EXPECT_TRUE(w.Visible(L"disk_tips_ico_warning"));
  EXPECT_FALSE(w.Visible(L"disk_tips_ico_space"));

  // No error and no text: the error is emptied and hidden, the size kept.
  m.ShowErrorInfo(false, L"");
  EXPECT_FALSE(w.Visible(L"TextErrorInfo"));
  EXPECT_EQ(L"", w.Text(L"TextErrorInfo"));
  EXPECT_EQ(L"Installation needs 2.00 GB", w.Text(L"TextPkgSizeInfo"));
}

// States 0, 1 and 2 each show the icon at that index of `icons` and hide the other two. The
// out-of-range states -1 and 3 show none.
TEST_F(MainWindowTest, DiskStateIconShowsOneOrNone) {
  CreatedWindow w;
  const wchar_t* icons[] = {L"disk_tips_ico_space", L"disk_tips_ico_warning", L"disk_tips_ico_wait"};
  for (int state = -1; state <= 3; ++state) {
    w.window().SetDiskStateIcon(state);
    // `state == i` holds for at most one icon per state, so exactly one icon, or none, may be
    // visible.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state == i, w.Visible(icons[i])) << state << " " << i;
  }
}

// With a total of 100 GB and 40 GB free, 60 GB is used. The used bar is then 60% of the disk bar's
// width and the need bar of 10 GB is 10%.
TEST_F(MainWindowTest, DiskUsageBarsAndTexts) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.UpdateDiskUsage(100, 40, 10);
  EXPECT_TRUE(w.Visible(L"fr_disk_usage"));
  EXPECT_EQ(L"Disk total 100.00 GB", w.Text(L"txt_total_size"));
  EXPECT_EQ(L"Used 60.00 GB", w.Text(L"txt_disk_used"));
  EXPECT_EQ(L"Free 40.00 GB", w.Text(L"txt_disk_free"));
  const int full = w.Find(L"disk_bar")->GetFixedWidth();
  EXPECT_EQ(full * 60 / 100, w.Find(L"ctn_disk_used_size")->GetFixedWidth());
  EXPECT_EQ(full * 10 / 100, w.Find(L"ctn_need_size")->GetFixedWidth());

  // A need too small for a pixel still shows a 3-pixel bar.
  m.UpdateDiskUsage(100, 40, 0.0001);
  EXPECT_EQ(3, w.Find(L"ctn_need_size")->GetFixedWidth());
  // A drive of size 0 shows empty bars instead of dividing by zero.
  m.UpdateDiskUsage(0, 0, 1);
  // With no size there is no used share, so the used bar is hidden; the need bar keeps its minimum
  // width.
  EXPECT_FALSE(w.Visible(L"ctn_disk_used_size"));
  EXPECT_EQ(3, w.Find(L"ctn_need_size")->GetFixedWidth());
}

// The two bars lie side by side in the disk bar: neither, nor both
// together, reach past it, whatever the figures; the need bar keeps its
// 3-pixel minimum (on a full drive by taking it from the used bar).
TEST_F(MainWindowTest, DiskBarsStayInsideTheBar) {
  // The bar widths are read back through the window's DPI object, so the expected widths in skin
  // units hold at any scaling.
  CreatedWindow w;
  const DuiLib::CDPI& dpi = *w.pm().GetDPIObj();
  // ScaleBack turns the scaled pixel width into skin units, the same units the rows of `cases` are
  // written in.
  const int full = dpi.ScaleBack(w.Find(L"disk_bar")->GetFixedWidth());
  // The bar must be over 100 units wide, or percentages such as 10% and 40% could round to the
  // same width.
  ASSERT_GT(full, 100);
  const int used60 = full * 60 / 100;
  // Rules shown by the rows: the need bar is capped at the free part of the bar (full - used60). A
  // need that is NaN or negative falls back to the 3-unit minimum. Free space of 0 or below gives
  // a used bar of full - 3. Free space above the total, or NaN, gives a used bar of 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double total, free, needed;
    int used, need;
  } cases[] = {
      {100, 40, 10, used60, full * 10 / 100},
      {100, 40, 40, used60, full * 40 / 100},  // exactly the free space
      {100, 40, 80, used60, full - used60},    // more than is free: the rest of the bar
      {100, 40, 1e12, used60, full - used60},
      {100, 40, inf, used60, full - used60},
      {100, 40, nan, used60, 3},
      {100, 40, -5, used60, 3},
      {100, 0, 10, full - 3, 3},    // a full drive
      {100, -50, 10, full - 3, 3},  // more used than the drive holds
      {100, 120, 10, 0, full * 10 / 100},
      {100, nan, 10, 0, full * 10 / 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.total << " " << c.free << " " << c.needed);
    w.window().UpdateDiskUsage(c.total, c.free, c.needed);
    const int used = dpi.ScaleBack(w.Find(L"ctn_disk_used_size")->GetFixedWidth());
    const int need = dpi.ScaleBack(w.Find(L"ctn_need_size")->GetFixedWidth());
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(c.need, need);
    // Holds for every row, including the infinite and NaN inputs, so the two bars never spill past
    // the disk bar together.
    EXPECT_LE(used + need, full);
    // The used bar is hidden exactly when its width is 0.
    EXPECT_EQ(used != 0, w.Visible(L"ctn_disk_used_size"));
  }
}

// Each Show call switches the rows it governs. The installing view hides the folder row, install
// button and settings button. The failure view replaces the installing view. The completed view
// shows the start button.
TEST_F(MainWindowTest, ViewsSwitchTheirRows) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.ShowInstallPathLayout(false);
  m.ShowBottomLayout(false);
  m.ShowSettingButton(false);
  m.ShowInstallingLayout();
  EXPECT_FALSE(w.Visible(L"InstallPathLayout"));
  EXPECT_FALSE(w.Visible(L"btn_install"));
  EXPECT_TRUE(w.Visible(L"InstallingLayout"));
  EXPECT_TRUE(w.Visible(L"ProgressUI1"));
  EXPECT_FALSE(w.Visible(L"ButtonUISetting"));

  m.ShowInstallFailLayout();
  EXPECT_FALSE(w.Visible(L"InstallingLayout"));
  EXPECT_TRUE(w.Visible(L"InstallFailLayout"));
  EXPECT_TRUE(w.Visible(L"ButtonRestart"));
  m.ShowInstallFailText(L"Download failed");
  EXPECT_EQ(L"Download failed", w.Text(L"TextUIInstallFail"));

  m.HideInstallingLayout();
  m.ShowStartGameBtn(true, false);
  EXPECT_TRUE(w.Visible(L"InstallCompleteLayout"));
  // ShowStartGameBtn(true, false) shows the completed row but leaves its button disabled.
  EXPECT_FALSE(w.Find(L"btn_start_game")->IsEnabled());
  // SetPauseResumeButtons(true, false) shows the resume button in place of pause.
  m.SetPauseResumeButtons(true, false);
  EXPECT_FALSE(w.Visible(L"ButtonUIDLPause"));
  EXPECT_TRUE(w.Visible(L"ButtonUIDLStart"));
  // ShowSpeedLayout(false, true) keeps the speed row visible but hides the speed and size texts
  // inside it.
  m.ShowSpeedLayout(false, true);
  EXPECT_TRUE(w.Visible(L"layout_speed"));
  EXPECT_FALSE(w.Visible(L"TextUISpeed"));
  EXPECT_FALSE(w.Visible(L"TextUIDownloadSize"));
}

// The install step hides the speed and the size; a retry that downloads
// again shows them again.
TEST_F(MainWindowTest, DownloadAfterTheInstallStepShowsSpeedAndSizeAgain) {
  // kUiInstalling hides the speed and the size. Going back through kUiInitializing to
  // kUiDownloading must show the whole speed row and its texts again.
  CreatedWindow w;
  MainWindow& m = w.window();
  m.SwitchToInstalling();
  m.ShowInstallingLayout();
  const wchar_t* const details[] = {L"ctn_speed", L"TextUISpeed", L"TextUIDownloadSize"};
  m.ShowDownloadState(kUiDownloading, L"Downloading");
  m.ShowDownloadState(kUiInstalling, L"");
  for (const wchar_t* name : details) EXPECT_FALSE(w.Visible(name)) << name;
  m.ShowDownloadState(kUiInitializing, L"Initializing");
  m.ShowDownloadState(kUiDownloading, L"Downloading");
  EXPECT_TRUE(w.Visible(L"layout_speed"));
  for (const wchar_t* name : details) EXPECT_TRUE(w.Visible(name)) << name;
}

// The timer starter hook replaces the real timer call. It records the elapse of each start of
// kAgreementErrorTimerId, so the test needs no real wait. Each ShowAgreementError(true) restarts
// the timer with 3000 ms. A WM_TIMER with that id hides only the agreement error; the folder's
// reason stays.
TEST_F(MainWindowTest, AgreementErrorHidesThreeSecondsAfterTheLastRestart) {
  CreatedWindow w;
  MainWindow& m = w.window();
  m.EnableInstallButton(false);
  m.ShowErrorInfo(true, L"Invalid path");
  std::vector<UINT> started;
  // The main window's handle is captured so each started timer can be checked to belong to that
  // window.
  m.SetTimerStarterForTest([&started, own = m.GetHWND()](HWND window, UINT_PTR id, UINT elapseMs) {
    EXPECT_EQ(own, window);
    if (id == kAgreementErrorTimerId) started.push_back(elapseMs);
  });
  m.ShowAgreementError(true);
  EXPECT_TRUE(w.Visible(L"TextUserProError"));
  EXPECT_TRUE(w.Visible(L"TextErrorInfo")) << "the folder's reason stays beside the agreement error";
  EXPECT_EQ(started, std::vector<UINT>{3000});
  m.ShowAgreementError(true);
  EXPECT_EQ(started, (std::vector<UINT>{3000, 3000})) << "shown again: three seconds from now";

  ::SendMessageW(m.GetHWND(), WM_TIMER, kAgreementErrorTimerId, 0);
  EXPECT_FALSE(w.Visible(L"TextUserProError"));
  EXPECT_TRUE(w.Visible(L"TextErrorInfo"));
}

// Creates an uninstall key under HKEY_CURRENT_USER before each window is made, so the window finds
// an installed launcher when it is created.
class InstalledLauncherTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first; the zh_CN file loaded next replaces its English texts, so the
    // prompts compare in their Chinese words.
    MainWindowTest::SetUp();
    // The prompt in its zh_CN words.
    ASSERT_TRUE(main_window_test::LoadLanguage(L"zh_CN"));
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_key.out(),
                      nullptr);
  }
  // The handle is closed before the key is deleted, and the key is removed so no later test sees
  // an installation.
  void TearDown() override {
    m_key.reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
    // The base TearDown clears the language table last.
    MainWindowTest::TearDown();
  }
  // Stores a REG_SZ value. The byte count includes the terminating null: "1.2" is 4 wide
  // characters, so 8 bytes.
  void Write(const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(m_key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // Owns the opened key handle for the duration of one test.
  ScopedKey m_key;
};

// DisplayIcon names a file that exists (the test executable), so the prompt page shows the
// installed version in parentheses. The version from a repo update is then added in parentheses at
// the end.
TEST_F(InstalledLauncherTest, PromptShowsBothVersions) {
  wchar_t exe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  Write(L"DisplayIcon", exe);
  Write(L"DisplayVersion", L"1.2");
  CreatedWindow w;
  EXPECT_TRUE(w.Visible(L"page_overwrite_tips"));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa(1.2)，是否退出安装Morvessa", w.Text(L"txt_overwrite_content"));

  auto update = std::make_shared<i_broadcast_repo_info_update>();
  update->repo_info.version_id = "2.0";
  w.window().OnRepoInfoUpdate(update);
  EXPECT_EQ(L"检测到您的本地已存在Morvessa(1.2)，是否退出安装Morvessa(2.0)",
            w.Text(L"txt_overwrite_content"));
  // Starting the download leaves the page.
  w.window().ShowInstallingLayout();
  EXPECT_FALSE(w.Visible(L"page_overwrite_tips"));
}

// When DisplayIcon names a file that does not exist, the prompt page stays hidden and its text is
// the form without versions.
TEST_F(InstalledLauncherTest, NoPageWhenTheIconFileIsGone) {
  Write(L"DisplayIcon", L"C:\\no\\such\\launcher.exe");
  CreatedWindow w;
  EXPECT_FALSE(w.Visible(L"page_overwrite_tips"));
  EXPECT_EQ(L"检测到您的本地已存在Morvessa，是否退出安装", w.Text(L"txt_overwrite_content"));
}

// The current directory is used so the disk query runs on a real drive. 2147483648 bytes is 2 GiB,
// shown as "2.00 GB". The drive's size varies by machine, so only the prefix of the total is
// checked.
TEST_F(MainWindowTest, RepoUpdateShowsTheInstallSizeOfTheChosenDrive) {
  CreatedWindow w;
  wchar_t dir[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, dir);
  w.window().SetInstallPathText(dir);
  auto update = std::make_shared<i_broadcast_repo_info_update>();
  update->repo_info.total_uncompress_size = 2147483648ull;
  update->repo_info.version_id = "2.0";
  w.window().OnRepoInfoUpdate(update);
  EXPECT_EQ(L"Installation needs 2.00 GB", w.Text(L"TextPkgSizeInfo"));
  EXPECT_TRUE(w.Visible(L"fr_disk_usage"));
  EXPECT_EQ(0u, w.Text(L"txt_total_size").find(L"Disk total "));
}

// The tray's open command must restore a minimised window and show it.
TEST_F(MainWindowTest, TrayMenuCommandOpenShowsTheWindow) {
  CreatedWindow w;
  HWND hwnd = w.window().GetHWND();
  ::ShowWindow(hwnd, SW_MINIMIZE);
  ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kTrayCommandOpen, 0), 0);
  EXPECT_FALSE(::IsIconic(hwnd));
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  // Without a controller the exit command does nothing.
  EXPECT_EQ(0, ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kTrayCommandExit, 0), 0));
  // The window still exists after the exit command.
  EXPECT_TRUE(::IsWindow(hwnd));
}

// Runs this test program again with "/S" and the given filter; its exit code.
DWORD RunSilentChild(const wchar_t* filter) {
  // The program runs itself again as a child process.
  wchar_t exe[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // In the child, "/S" makes IsSilentInstall true, and the filter runs only the silent tests.
  std::wstring command = L"\"" + std::wstring(exe) + L"\" /S --gtest_filter=" + filter;
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  // Failing to start returns 0xFFFFFFFF, which is non-zero, so the caller's EXPECT_EQ(0u, ...)
  // fails.
  if (!::CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return 0xFFFFFFFF;
  }
  DWORD code = 0xFFFFFFFE;
  // Waits at most 120000 ms. If the child does not end in time, the code stays 0xFFFFFFFE, which
  // also fails the caller. The handles are closed either way.
  if (::WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(pi.hProcess, &code);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return code;
}

// Tells whether a handle is still a live icon, because GetIconInfo fails for a destroyed one.
bool IsIcon(HICON icon) {
  ICONINFO info = {};
  // On success GetIconInfo hands back bitmaps that the caller must delete.
  if (!::GetIconInfo(icon, &info)) return false;
  // The ScopedBitmaps delete the bitmaps GetIconInfo returned when the function exits.
  DuiLib::ScopedBitmap color(info.hbmColor);
  DuiLib::ScopedBitmap mask(info.hbmMask);
  return true;
}

// The window's big icon and the tray icon are read while the window exists. After CreatedWindow is
// destroyed, neither handle may still be a live icon.
TEST_F(MainWindowTest, TheIconsItLoadsAreDestroyedWithIt) {
  HICON windowIcon = nullptr;
  HICON trayIcon = nullptr;
  {
    CreatedWindow w;
    windowIcon = reinterpret_cast<HICON>(::SendMessageW(w.window().GetHWND(), WM_GETICON, ICON_BIG, 0));
    trayIcon = w.window().GetTrayIcon().GetIconData().hIcon;
    ASSERT_TRUE(IsIcon(windowIcon)) << "icon.ico beside the test";
    ASSERT_TRUE(IsIcon(trayIcon));
    // The two icons must be separate handles, so each has its own destruction to check.
    EXPECT_NE(windowIcon, trayIcon);
  }
  EXPECT_FALSE(IsIcon(windowIcon));
  EXPECT_FALSE(IsIcon(trayIcon));
}

// An elevated process receives the shell's broadcast only when it lets it
// through its message filter; the program registers it and does.
TEST_F(MainWindowTest, TheShellRestartMessageIsLetThroughTheFilter) {
  // RegisterWindowMessageW returns the same id for the same string within a session, so equality
  // shows the tray registered that message.
  CreatedWindow w;
  const CMyTrayIcon& tray = w.window().GetTrayIcon();
  ASSERT_NE(nullptr, tray.GetWnd());
  EXPECT_EQ(::RegisterWindowMessageW(L"TaskbarCreated"), tray.GetTaskbarCreatedMessage());
  // Wine's user32, like that of Windows 7 and later, has the per-window call.
  EXPECT_EQ(MessageFilterCall::kWindow, tray.GetTaskbarFilterCall());
}

// Subscribes to i_service_data_report messages for the object's lifetime and records each report's
// action in the order it arrives.
class LaunchReports : public control_base {
 public:
  LaunchReports() {
    register_message_service<i_service_data_report>(
        [this](const std::shared_ptr<i_service_data_report>& report) { actions.push_back(report->action); });
  }
  std::vector<std::string> actions;
};

// Run without "/S", the test only starts the child with the filter and expects it to exit with 0.
// In the child, the body runs instead.
TEST(MainWindowSilentTest, HiddenWithoutTrayIconAndStillReportsTheLaunch) {
  if (!IsSilentInstall()) {
    EXPECT_EQ(0u, RunSilentChild(L"MainWindowSilentTest.*"));
    return;
  }
  main_window_test::UseProgramSkin();
  LaunchReports reports;
  int shellCalls = 0;
  MainWindow window(nullptr);
  // Counts every shell call the tray makes; the silent window must make none.
  window.GetTrayIcon().SetShellNotifyForTest([&](DWORD, NOTIFYICONDATAW*) {
    ++shellCalls;
    return TRUE;
  });
  window.CreateMainWindow();
  uikit_test::PumpMessages();
  ASSERT_TRUE(::IsWindow(window.GetHWND()));
  EXPECT_TRUE(window.IsCreated());
  EXPECT_FALSE(::IsWindowVisible(window.GetHWND()));
  EXPECT_EQ(0, shellCalls);
  EXPECT_EQ(nullptr, window.GetTrayIcon().GetWnd());
  // Exactly one report, the launch, is sent even though nothing is shown.
  EXPECT_EQ(std::vector<std::string>{"launch_downloader"}, reports.actions);
  // Still filled and updated while hidden.
  window.SetPercentText(L"7");
  // Texts are still set while the window is hidden.
  EXPECT_EQ(L"7%", window.GetPaintManager().FindControl(L"TextUIPercent")->GetText());
  ::DestroyWindow(window.GetHWND());
}

}  // namespace
