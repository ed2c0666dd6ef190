// The main window's commands through a real controller to the current
// stage, driven by posted mouse clicks on the real skinned window: what the
// controller does with them (which stage they reach, when the run ends, what
// the exit panel offers).
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mini_manager.h"
#include "app/stage_base.h"
#include "app/stage_select_dir.h"
#include "app/ui_language.h"
#include "app/ui_seams.h"
#include "bus/comm_center.h"
#include "bus/control_base.h"
#include "bus/repo_messages.h"
#include "common/cmdline.h"
#include "tests/app/fake_drives.h"
#include "tests/app/stage_machine_fakes.h"
#include "tests/ui/tips_test_support.h"
#include "tests/duilib/test_support.h"
#include "tests/support/test_support.h"
#include "tests/ui/main_window_controls.h"
#include "ui/display_text.h"
#include "ui/main_window.h"
#include "ui/tips_wnd.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

namespace {

using uikit_test::PumpMessages;

// A stage of any type that records what the window's commands ask of it.
struct StageCalls {
  int made = 0;
  int rechecks = 0;
  int sureDirs = 0;
  int restarts = 0;
  int pauses = 0;
  int resumes = 0;
  int pathShows = 0;     // each with the check
  int pathRefusals = 0;  // the folder shown as refused
  int browses = 0;       // each owned by the main window
  std::vector<int32_t> speedLimits;
  bool recheckResult = true;
};

class RecordingStage : public StageBase {
 public:
  RecordingStage(MiniManager* manager, StageType type, StageCalls& calls)
      : StageBase(manager, type), m_calls(calls) {}
  bool Init() override { return true; }
  bool UnInit() override { return true; }
  void run() override { SetCurrent(); }
  bool RecheckPath() override {
    ++m_calls.rechecks;
    return m_calls.recheckResult;
  }
  void DoSureDir() override { ++m_calls.sureDirs; }
  void RestartGame() override { ++m_calls.restarts; }
  bool SetSpeedLimit(int32_t limit) override {
    m_calls.speedLimits.push_back(limit);
    return true;
  }
  void PauseDownload() override { ++m_calls.pauses; }
  void ResumeDownload() override { ++m_calls.resumes; }
  void UpdatePathState(bool validate) override { ++(validate ? m_calls.pathShows : m_calls.pathRefusals); }
  void BrowseForFolder(HWND owner) override {
    HWND mainWindow = GetManager()->GetMainWindowHandle();
    if (owner && owner == mainWindow) ++m_calls.browses;
  }

 private:
  StageCalls& m_calls;
};

class WindowControllerTest : public ::testing::Test, protected main_window_test::MainWindowControls {
 protected:
  MainWindow& Window() override { return *window; }

  void SetUp() override {
    UseCommandsSkin();
    manager = std::make_shared<MiniManager>(MakeProgramWindows);
    ASSERT_TRUE(manager->CreateWnd(false)) << "error " << ::GetLastError();
    window = static_cast<MainWindow*>(manager->main_window());
    ASSERT_NE(window, nullptr);
    window->CreateMainWindow();
    hwnd = window->GetHWND();
    ASSERT_TRUE(::IsWindow(hwnd));
    PumpMessages();
  }

  void TearDown() override {
    // The run ends as the program's does: the delayed quit closes the window
    // and posts WM_QUIT; the manager must outlive that thread.
    if (manager) {
      if (!manager->quit_started()) {
        manager->SetQuitDelayForTest(0);
        manager->Quit();
      }
      if (!quitSeen) {
        EXPECT_TRUE(WaitForQuit());
      }
      manager->UnInit();
    }
  }

  // Posts a click that ends the run: the quit is then waited for, so its
  // WM_QUIT is not run away with by another pump.
  void ClickAndWaitForQuit(const wchar_t* name) {
    POINT centre = {};
    ASSERT_NO_FATAL_FAILURE(Centre(name, centre));
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(WaitForQuit());
  }

  bool WaitForQuit() {
    quitSeen = PumpUntilQuit(5000);
    return quitSeen;
  }

  // Makes a recording stage of the type current.
  void MakeStageCurrent(StageType type) {
    manager->SetStageFactory([this, type](StageType, MiniManager* m) -> std::unique_ptr<StageBase> {
      ++calls.made;
      return std::make_unique<RecordingStage>(m, type, calls);
    });
    manager->StartSelectDir();
    PumpMessages();
    ASSERT_NE(manager->current_stage(), nullptr);
    ASSERT_EQ(manager->current_stage()->GetStageType(), type);
  }

  std::shared_ptr<MiniManager> manager;
  MainWindow* window = nullptr;
  HWND hwnd = nullptr;
  StageCalls calls;
  bool quitSeen = false;
};

TEST_F(WindowControllerTest, InstallButtonShowsARefusedFolderAndSwitchesToInstallingOnAGoodOne) {
  MakeStageCurrent(STAGE_SELECT_DIR);
  window->InitAgreementState();
  calls.recheckResult = false;
  Click(L"btn_install");
  EXPECT_EQ(calls.rechecks, 1);
  EXPECT_EQ(calls.pathRefusals, 1) << "the folder, its reason and a disabled install button";
  EXPECT_EQ(calls.sureDirs, 0) << "a refused folder is not confirmed";
  EXPECT_TRUE(Visible(L"InstallPathLayout"));
  EXPECT_FALSE(manager->quit_started());

  calls.recheckResult = true;
  Click(L"btn_install");
  EXPECT_EQ(calls.sureDirs, 1);
  EXPECT_TRUE(Visible(L"InstallingLayout")) << "a confirmed folder switches to the installing view";
  EXPECT_FALSE(Visible(L"InstallPathLayout"));
}

TEST_F(WindowControllerTest, SpeedDialogLimitIsKeptAndReachesTheRunningDownload) {
  TestAccess(*manager).set_speed_visible() = true;
  window->InitAgreementState();
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  Click(L"ButtonSpeed");
  Click(L"SSDlgOptLimit");
  Click(L"SSDlgOK");
  EXPECT_EQ(manager->limit_speed(), 4096);
  EXPECT_EQ(calls.speedLimits, std::vector<int32_t>{4096}) << "the running download gets it";
}

TEST_F(WindowControllerTest, StopThenCancelKeepsTheRunAndStopThenSureEndsIt) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).remove_install_dir() = true;  // as the folder stage sets it for a folder it made
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  window->ShowStopButton(true);

  Click(L"btn_stop");
  EXPECT_TRUE(Visible(L"ExitInstallContainer"));
  EXPECT_TRUE(Visible(L"wnd_mask"));
  Click(L"ButtonUICancel");
  EXPECT_FALSE(Visible(L"ExitInstallContainer"));
  EXPECT_FALSE(Visible(L"wnd_mask"));
  EXPECT_FALSE(manager->quit_started());

  Click(L"btn_stop");
  Click(L"ButtonUISure");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_TRUE(manager->WillRemoveInstallDir()) << "the quit removes the folder this run made";
  EXPECT_TRUE(WaitForQuit());
  EXPECT_FALSE(::IsWindow(hwnd)) << "the delayed quit closed the window";
}

// Only the folder stage says whether this run made the folder; the stop and
// close buttons choose between cancelling and closing, and the panel says
// what the confirmation will do.
TEST_F(WindowControllerTest, ExitButtonsNeverMarkAFolderThisRunDidNotMake) {
  struct Case {
    bool madeByThisRun;
    const wchar_t* button;
    bool removes;
    const wchar_t* text;
  };
  const Case cases[] = {
      {false, L"btn_stop", false, L"TIPS_CLOSE_DOWNLOAD"},
      {true, L"btn_stop", true, L"TIPS_CANCEL_DOWNLOAD"},
      {false, L"ButtonClose", false, L"TIPS_CLOSE_DOWNLOAD"},
      {true, L"ButtonClose", false, L"TIPS_CLOSE_DOWNLOAD"},
  };
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  window->ShowStopButton(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.button) + (c.madeByThisRun ? L" made" : L" existing"));
    TestAccess(*manager).remove_install_dir() = c.madeByThisRun;
    Click(c.button);
    EXPECT_EQ(TestAccess(*manager).remove_install_dir(), c.madeByThisRun) << "a button never changes it";
    EXPECT_EQ(manager->WillRemoveInstallDir(), c.removes);
    ASSERT_TRUE(Visible(L"ExitInstallContainer"));
    EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(), GetLanguageText(c.text));
    Click(L"ButtonUICancel");
    EXPECT_FALSE(manager->quit_started());
  }
}

TEST_F(WindowControllerTest, FailureViewExitButtonEndsTheRun) {
  manager->SetQuitDelayForTest(0);
  window->SwitchToInstalling();
  window->ShowInstallFailLayout();
  ClickAndWaitForQuit(L"btn_exit_confirm1");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(WindowControllerTest, CloseDuringDownloadAsksFirstAndKeepsTheFolder) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  TestAccess(*manager).remove_install_dir() = true;
  Click(L"ButtonClose");
  EXPECT_FALSE(manager->WillRemoveInstallDir());
  EXPECT_TRUE(Visible(L"ExitInstallContainer"));
  EXPECT_FALSE(manager->quit_started());
  Click(L"ButtonUISure");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_FALSE(manager->WillRemoveInstallDir());
}

TEST_F(WindowControllerTest, CloseInTheFolderStepQuitsAtOnce) {
  MakeStageCurrent(STAGE_SELECT_DIR);
  Click(L"ButtonClose");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_FALSE(Visible(L"ExitInstallContainer"));
}

TEST_F(WindowControllerTest, StartGameRestartsOnlyTheCompletedStage) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  window->ShowStartGameBtn(true, true);
  Click(L"btn_start_game");
  EXPECT_EQ(calls.restarts, 0) << "nothing while downloading";
  EXPECT_FALSE(manager->quit_started());

  MakeStageCurrent(STAGE_COMPLETED);
  window->ShowStartGameBtn(true, true);
  Click(L"btn_start_game");
  EXPECT_EQ(calls.restarts, 1);
}

TEST_F(WindowControllerTest, StartGameWithoutAnyStageEndsTheRun) {
  window->ShowStartGameBtn(true, true);
  Click(L"btn_start_game");
  EXPECT_TRUE(manager->quit_started());
}

// The buttons show what the stage reports, never the click itself: a stage
// that does not answer a click leaves them as they were.
TEST_F(WindowControllerTest, PauseAndResumeClicksLeaveTheButtonsToTheStage) {
  for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE}) {
    SCOPED_TRACE(static_cast<int>(type));
    MakeStageCurrent(type);
    window->SwitchToInstalling();
    window->ShowInstallingLayout();
    window->SetPauseResumeButtons(true, true);
    Click(L"ButtonUIDLPause");
    EXPECT_TRUE(Visible(L"ButtonUIDLPause")) << "the click itself flipped the buttons";
    window->SetPauseResumeButtons(true, false);
    Click(L"ButtonUIDLStart");
    EXPECT_TRUE(Visible(L"ButtonUIDLStart"));
  }
  EXPECT_FALSE(manager->quit_started());
}

// The stage buttons reach the current stage through the controller, and
// only a stage of the type that handles them.
TEST_F(WindowControllerTest, StageButtonsReachOnlyTheStageThatHandlesThem) {
  struct Case {
    const wchar_t* button;
    StageType handler;
    int StageCalls::*count;
  };
  // The folder step's buttons first: the download panel then covers them.
  const Case cases[] = {
      {L"ButtonUISetting", STAGE_SELECT_DIR, &StageCalls::pathShows},
      {L"ButtonBrowse", STAGE_SELECT_DIR, &StageCalls::browses},
      {L"ButtonUIDLPause", STAGE_DOWNLOAD_FILE, &StageCalls::pauses},
      {L"ButtonUIDLStart", STAGE_DOWNLOAD_FILE, &StageCalls::resumes},
  };
  for (StageType current : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_COMPLETED}) {
    MakeStageCurrent(current);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(current) << ", " << c.button);
      if (c.handler == STAGE_DOWNLOAD_FILE) {
        window->SwitchToInstalling();
        window->ShowInstallingLayout();
        window->SetPauseResumeButtons(true, c.count == &StageCalls::pauses);
      }
      const int before = calls.*c.count;
      Click(c.button);
      EXPECT_EQ(calls.*c.count - before, current == c.handler ? 1 : 0);
    }
  }
  EXPECT_FALSE(manager->quit_started());
}

TEST_F(WindowControllerTest, RetryButtonStartsTheFolderStepAgain) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  window->SwitchToInstalling();
  window->ShowInstallFailLayout();
  ASSERT_EQ(calls.made, 1);
  Click(L"ButtonRestart");
  EXPECT_EQ(calls.made, 2) << "the controller started the folder step again";
  EXPECT_FALSE(manager->quit_started());
}

TEST_F(WindowControllerTest, LogoutButtonShowsTheQuestionOverTheWindowAndItsButtonsClose) {
  Find(L"LECLogoutBtn")->SetVisible(true);  // the skin hides it
  Click(L"LECLogoutBtn");
  const std::shared_ptr<CTipsWnd> tips = std::static_pointer_cast<CTipsWnd>(manager->tips_wnd());
  ASSERT_NE(tips, nullptr);
  ASSERT_TRUE(tips_test::IsShown(tips->GetHWND()));
  const RECT overlay = tips_test::WindowRect(tips->GetHWND());
  const RECT main = tips_test::WindowRect(hwnd);
  EXPECT_TRUE(::EqualRect(&overlay, &main)) << "the overlay lies over the main window";
  DuiLib::CPaintManagerUI* pm = tips->GetPaintManager();
  EXPECT_TRUE(pm->FindControl(L"WTCCancel")->IsVisible());
  EXPECT_TRUE(pm->FindControl(L"WTCOK")->IsVisible());
  EXPECT_EQ(pm->FindControl(L"WTCContent")->GetText(),
            L"\u662F\u5426\u786E\u8BA4\u6CE8\u9500\u5F53\u524D\u767B\u5F55\u8D26\u53F7\uFF1F");

  tips_test::ClickControl(*tips, L"WTCOK");
  EXPECT_FALSE(tips_test::IsShown(tips->GetHWND()));
  EXPECT_FALSE(manager->quit_started()) << "confirming changes nothing else";

  Click(L"LECLogoutBtn");
  ASSERT_TRUE(tips_test::IsShown(tips->GetHWND()));
  tips_test::ClickControl(*tips, L"WTCCancel");
  EXPECT_FALSE(tips_test::IsShown(tips->GetHWND()));
}

// The ways a close reaches the main window from outside the program: the
// taskbar's close and a task manager's WM_CLOSE, Alt+F4, and the tray's exit.
struct OutsideClose {
  const char* name;
  UINT msg;
  WPARAM wParam;
};
const OutsideClose kOutsideCloses[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE},
    {"tray exit", WM_COMMAND, MAKEWPARAM(kTrayCommandExit, 0)},
};

// During the download each asks where the close button asks; the answer
// "sure" then ends the run and keeps the folder this run made.
TEST_F(WindowControllerTest, CloseFromOutsideDuringTheDownloadAsksAndKeepsTheFolder) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  TestAccess(*manager).remove_install_dir() = true;
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  for (const OutsideClose& c : kOutsideCloses) {
    SCOPED_TRACE(c.name);
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    PumpMessages();
    ASSERT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(Visible(L"ExitInstallContainer"));
    EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(), GetLanguageText(L"TIPS_CLOSE_DOWNLOAD"));
    EXPECT_FALSE(manager->quit_started());
    Click(L"ButtonUICancel");
  }
  ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  PumpMessages();
  Click(L"ButtonUISure");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_FALSE(manager->WillRemoveInstallDir());
  EXPECT_TRUE(WaitForQuit());
  EXPECT_FALSE(::IsWindow(hwnd)) << "the quit's own close went through";
}

// While the stop button's question is open, each leaves it as it is: its
// words, and its answer, which removes the folder this run made. A
// minimised window comes back with the question in front.
TEST_F(WindowControllerTest, CloseFromOutsideLeavesTheOpenCancelQuestionAndWhatItsAnswerDoes) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  TestAccess(*manager).remove_install_dir() = true;  // as the folder stage sets it for a folder it made
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  window->ShowStopButton(true);
  Click(L"btn_stop");
  for (const OutsideClose& c : kOutsideCloses) {
    SCOPED_TRACE(c.name);
    ::ShowWindow(hwnd, SW_MINIMIZE);
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    PumpMessages();
    ASSERT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(Seen(L"txt_cancel_tips"));
    EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(), GetLanguageText(L"TIPS_CANCEL_DOWNLOAD"));
    EXPECT_TRUE(manager->WillRemoveInstallDir()) << "the answer no longer does what the question says";
    EXPECT_FALSE(manager->quit_started());
  }
  Click(L"ButtonUISure");
  EXPECT_TRUE(manager->quit_started());
  EXPECT_TRUE(manager->WillRemoveInstallDir()) << "the quit keeps the folder the question said goes";
}

// Over the open speed-limit dialog each shows the exit question in front of
// it; turning the question down leaves the dialog as the player had it.
TEST_F(WindowControllerTest, CloseFromOutsideOverTheSpeedDialogAsksInFrontOfIt) {
  TestAccess(*manager).set_speed_visible() = true;
  window->InitAgreementState();
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  for (const OutsideClose& c : kOutsideCloses) {
    SCOPED_TRACE(c.name);
    Click(L"ButtonSpeed");
    ASSERT_TRUE(Seen(L"SetSpeedDlgCtn"));
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    PumpMessages();
    for (const wchar_t* name : {L"exit_title", L"txt_cancel_tips", L"ButtonUICancel", L"ButtonUISure"}) {
      EXPECT_TRUE(Seen(name));
    }
    EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(), GetLanguageText(L"TIPS_CLOSE_DOWNLOAD"));
    EXPECT_FALSE(manager->quit_started());
    Click(L"ButtonUICancel");
    EXPECT_FALSE(Visible(L"ExitInstallContainer"));
    EXPECT_TRUE(Seen(L"SSDlgOK")) << "the dialog went with the question";
    EXPECT_TRUE(Visible(L"wnd_mask"));
    Click(L"SSDlgCancel");
    EXPECT_FALSE(Visible(L"wnd_mask"));
  }
  EXPECT_FALSE(manager->quit_started());
}

// A top-level window over the whole downloader, in front of it, as another
// program's window would be.
class CoveringWindow {
 public:
  explicit CoveringWindow(HWND under) {
    RECT rect = {};
    ::GetWindowRect(under, &rect);
    m_hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE, rect.left - 10,
                               rect.top - 10, rect.right - rect.left + 20, rect.bottom - rect.top + 20,
                               nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(m_hwnd);
    PumpMessages();
  }
  ~CoveringWindow() {
    if (m_hwnd) ::DestroyWindow(m_hwnd);
    PumpMessages();
  }
  HWND hwnd() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
};

// Behind another window each close from outside brings the question to the
// front with the window, as the tray's Open brings the window.
TEST_F(WindowControllerTest, CloseFromOutsideBehindAnotherWindowAsksInFront) {
  MakeStageCurrent(STAGE_DOWNLOAD_FILE);
  TestAccess(*manager).need_close_notify() = true;
  window->SwitchToInstalling();
  window->ShowInstallingLayout();
  for (const OutsideClose& c : kOutsideCloses) {
    SCOPED_TRACE(c.name);
    CoveringWindow cover(hwnd);
    ASSERT_NE(cover.hwnd(), nullptr);
    ASSERT_EQ(::GetForegroundWindow(), cover.hwnd());
    ASSERT_FALSE(Seen(L"TextUIPercent")) << "the cover leaves the downloader in view";
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    PumpMessages();
    EXPECT_EQ(::GetForegroundWindow(), hwnd) << "the question stayed behind the other window";
    for (const wchar_t* name : {L"txt_cancel_tips", L"ButtonUICancel", L"ButtonUISure"}) {
      EXPECT_TRUE(Seen(name));
    }
    EXPECT_FALSE(manager->quit_started());
    Click(L"ButtonUICancel");
  }
}

// During the launcher's install step the question says what a quit does
// there; when the step ends while it is open, the run waits for the answer:
// "no" goes on to the completed stage, "yes" ends the run without it.
TEST_F(WindowControllerTest, CloseDuringTheInstallStepAsksWhatAQuitDoesThereAndTheRunWaits) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "answered yes" : "answered no");
    if (manager->quit_started()) {
      ASSERT_TRUE(WaitForQuit());
      manager->UnInit();
      quitSeen = false;
      ASSERT_NO_FATAL_FAILURE(SetUp());
    }
    manager->SetStageFactory([this](StageType type, MiniManager* m) -> std::unique_ptr<StageBase> {
      ++calls.made;
      return std::make_unique<RecordingStage>(m, calls.made == 1 ? STAGE_INSTALL_GAME : type, calls);
    });
    calls.made = 0;
    manager->StartSelectDir();
    PumpMessages();
    ASSERT_NE(manager->current_stage(), nullptr);
    ASSERT_EQ(manager->current_stage()->GetStageType(), STAGE_INSTALL_GAME);
    TestAccess(*manager).need_close_notify() = true;
    TestAccess(*manager).need_check_install() = false;
    window->SwitchToInstalling();
    window->ShowInstallingLayout();
    for (const OutsideClose& c : kOutsideCloses) {
      SCOPED_TRACE(c.name);
      ::SendMessageW(hwnd, c.msg, c.wParam, 0);
      PumpMessages();
      EXPECT_TRUE(Seen(L"txt_cancel_tips"));
      EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(), GetLanguageText(L"TIPS_CLOSE_INSTALLING"));
      Click(L"ButtonUICancel");
    }
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_TRUE(manager->ReportStageEnd(*manager->current_stage(), WM_STAGE_SUCCEEDED, 0, 0));
    PumpMessages();
    EXPECT_TRUE(Seen(L"txt_cancel_tips")) << "the question went by itself";
    EXPECT_EQ(calls.made, 1) << "the run went on under the question";
    EXPECT_FALSE(manager->quit_started());
    Click(quit ? L"ButtonUISure" : L"ButtonUICancel");
    PumpMessages();
    EXPECT_EQ(manager->quit_started(), quit);
    ASSERT_NE(manager->current_stage(), nullptr);
    EXPECT_EQ(manager->current_stage()->GetStageType(), quit ? STAGE_INSTALL_GAME : STAGE_COMPLETED);
  }
}

// Without the question each ends the run at once and keeps the folder, also
// after the player opened the cancel question and turned it down.
TEST_F(WindowControllerTest, CloseFromOutsideWithoutTheQuestionQuitsAndKeepsTheFolder) {
  for (const OutsideClose& c : kOutsideCloses) {
    SCOPED_TRACE(c.name);
    if (manager->quit_started()) {
      ASSERT_TRUE(WaitForQuit());
      manager->UnInit();
      quitSeen = false;
      ASSERT_NO_FATAL_FAILURE(SetUp());
    }
    MakeStageCurrent(STAGE_DOWNLOAD_FILE);
    TestAccess(*manager).need_close_notify() = false;
    TestAccess(*manager).remove_install_dir() = true;
    window->SwitchToInstalling();
    window->ShowInstallingLayout();
    window->ShowStopButton(true);
    Click(L"btn_stop");
    Click(L"ButtonUICancel");
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    EXPECT_TRUE(manager->quit_started());
    EXPECT_FALSE(manager->WillRemoveInstallDir());
  }
}

// The links and the log-out question go through the same gate as every
// command: once the quit has started (the window can be shown again in its
// delay) neither opens anything.
TEST_F(WindowControllerTest, LinksAndLogoutTipsDoNothingOnceTheQuitHasStarted) {
  std::vector<std::wstring> opened;
  SetStartProcessHandlerForTest(
      [&opened](HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
        opened.push_back(file);
        return reinterpret_cast<HINSTANCE>(42);
      });
  TestAccess(*manager).user_web_url() = L"https://example.com/agreement";
  Find(L"LECLogoutBtn")->SetVisible(true);  // the skin hides it
  TestAccess(*manager).quit_started() = true;
  Click(L"ButtonUIReadTx");
  Click(L"LECLogoutBtn");
  TestAccess(*manager).quit_started() = false;
  SetStartProcessHandlerForTest(nullptr);
  EXPECT_TRUE(opened.empty());
  const std::shared_ptr<CTipsWnd> tips = std::static_pointer_cast<CTipsWnd>(manager->tips_wnd());
  EXPECT_FALSE(tips && tips->GetHWND() && tips_test::IsShown(tips->GetHWND()));
}

// The folder step on the real skin with its real stage over fake drives, in
// the player's language: a refused folder's reason is seen, whichever way
// the folder was refused, until a folder is accepted; an accepted one shows
// no error.
class FolderRefusalTest : public WindowControllerTest, private control_base {
 protected:
  static constexpr uint64_t kMiB = 1024 * 1024;
  static constexpr uint64_t kGiB = 1024 * kMiB;

  void SetUp() override {
    WindowControllerTest::SetUp();
    ASSERT_TRUE(DuiLib::CLanguageTable::LoadFile(L"language\\en_US.xml"));
    ASSERT_NE(GetLanguageText(L"TIPS_NO_SPACE"), L"TIPS_NO_SPACE");
    // The scratch folder lies on C:, the other paths on M:, which the Wine
    // prefix does not have: paths there never exist.
    drives.drives[L"C:\\"] = FakeDrive{DRIVE_FIXED, 50 * kGiB, 100 * kGiB, false};
    drives.drives[L"M:\\"] = FakeDrive{DRIVE_FIXED, 50 * kGiB, 100 * kGiB, false};
    register_message_service<i_service_get_repo_info>(
        [this](const std::shared_ptr<i_service_get_repo_info>& query) {
          query->repo_info.total_uncompress_size = repoSize;
        });
    manager->SetStageFactory([this](StageType, MiniManager* owner) -> std::unique_ptr<StageBase> {
      auto made = std::make_unique<StageSelectDir>(owner);
      made->SetDriveQueries(&drives);
      stage = made.get();
      return made;
    });
    // The agreement's reminder is hidden by hand, not by a timer.
    window->SetTimerStarterForTest([](HWND, UINT_PTR, UINT) {});
    manager->StartSelectDir();
    PumpMessages();
    ASSERT_NE(stage, nullptr);
  }

  void TearDown() override {
    WindowControllerTest::TearDown();
    DuiLib::CLanguageTable::Clear();
  }

  // The version service's reply, as the version query broadcasts it.
  void VersionReply() {
    auto reply = std::make_shared<i_broadcast_repo_info_update>();
    reply->repo_info.total_uncompress_size = repoSize;
    send_broadcast(reply);
    PumpMessages();
  }

  void SetFree(const wchar_t* root, uint64_t bytes) { drives.drives[root].available = bytes; }

  FakeDrives drives;
  uint64_t repoSize = 9 * kMiB;
  StageSelectDir* stage = nullptr;
  testsupport::ScratchDir scratch;
};

TEST_F(FolderRefusalTest, ARefusedFolderShowsItsReasonUntilAFolderIsAccepted) {
  const std::wstring tooLong = L"M:\\" + std::wstring(203, L'a');  // 206 characters
  const std::wstring scratchDir = scratch.path();
  const auto pickScratch = [this, scratchDir] { stage->AcceptPickedFolder(scratchDir); };
  const auto noSpace = [this] { return window->SizeMessageText(SizeMessage::kNoSpace, 3 * kMiB); };
  const auto text = [](const wchar_t* key) { return [key] { return GetLanguageText(key); }; };
  const struct Case {
    const char* how;
    std::function<void()> refuse;
    std::function<void()> accept;
    std::function<std::wstring()> reason;
  } cases[] = {
      {"a folder picked in the dialog, too long", [this, tooLong] { stage->AcceptPickedFolder(tooLong); },
       pickScratch, text(L"TIPS_INVALID_PATH_TOO_LONG")},
      {"a folder picked in the dialog, in the recycle bin",
       [this] { stage->AcceptPickedFolder(L"C:\\$Recycle.Bin\\Games"); }, pickScratch,
       text(L"TIPS_RECYCLE_PATH")},
      {"a folder picked in the dialog, with an invalid name",
       [this] { stage->AcceptPickedFolder(L"M:\\Ga|mes"); }, pickScratch,
       text(L"TIPS_INVALID_PATH_CHARACTERS")},
      {"the check after the version reply, not enough space",
       [this] {
         SetFree(L"C:\\", 6 * kMiB);
         VersionReply();
       },
       [this] {
         SetFree(L"C:\\", 50 * kGiB);
         VersionReply();
       },
       noSpace},
      {"the settings button, no permission",
       [this, scratchDir] {
         drives.no_write_access.insert(scratchDir);
         Click(L"ButtonUISetting");
       },
       [this] {
         drives.no_write_access.clear();
         Click(L"ButtonUISetting");
       },
       text(L"TIPS_INVALID_PATH_NO_PERMISSION")},
      {"the install button, not enough space",
       [this] {
         SetFree(L"C:\\", 6 * kMiB);
         Click(L"btn_install");
       },
       [this, pickScratch] {
         SetFree(L"C:\\", 50 * kGiB);
         pickScratch();
       },
       noSpace},
      {"the first check, the size known so far more than the free space; the version reply's size fits",
       [this] {
         repoSize = 0;  // no size from the version service yet: the 9 MiB known so far count
         SetFree(L"C:\\", 1 * kMiB);
         stage->run();
       },
       [this] {
         repoSize = 512 * 1024;
         VersionReply();
       },
       [this] { return window->SizeMessageText(SizeMessage::kNoSpace, 8 * kMiB); }},
  };
  pickScratch();
  ASSERT_TRUE(Seen(L"TextPkgSizeInfo"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.refuse();
    const std::wstring reason = c.reason();
    EXPECT_TRUE(Seen(L"TextErrorInfo"));
    EXPECT_EQ(Find(L"TextErrorInfo")->GetText(), reason);
    EXPECT_TRUE(Seen(L"btn_install"));
    EXPECT_FALSE(Find(L"btn_install")->IsEnabled()) << "a refused folder leaves the button usable";
    const std::wstring shownPath = Find(L"txt_install_path")->GetText();
    EXPECT_EQ(shownPath, stage->GetInstallPath()) << "the path box names another folder";
    // A later version reply, the agreement's reminder and a click on the
    // button leave it in view, and the path box as it was.
    VersionReply();
    window->ShowAgreementError(true);
    ::SendMessageW(hwnd, WM_TIMER, kAgreementErrorTimerId, 0);
    Click(L"btn_install");
    EXPECT_TRUE(Seen(L"TextErrorInfo"));
    EXPECT_EQ(Find(L"TextErrorInfo")->GetText(), reason);
    EXPECT_EQ(Find(L"txt_install_path")->GetText(), shownPath);
    EXPECT_EQ(manager->current_stage(), stage) << "a refused folder was confirmed";

    c.accept();
    EXPECT_FALSE(Visible(L"TextErrorInfo")) << "an accepted folder shows an error";
    EXPECT_FALSE(Visible(L"ErrorPromptLayout"));
    EXPECT_TRUE(Seen(L"TextPkgSizeInfo"));
    EXPECT_NE(Find(L"TextPkgSizeInfo")->GetText(), L"");
    EXPECT_TRUE(Seen(L"btn_install"));
    EXPECT_TRUE(Find(L"btn_install")->IsEnabled()) << "an accepted folder leaves the button grey";
    EXPECT_EQ(Find(L"txt_install_path")->GetText(), stage->GetInstallPath());
  }
  EXPECT_FALSE(manager->quit_started());
}

// A controller over the test skin whose every stage is a recording stage
// of `type`, for the silent-run entries.
std::shared_ptr<MiniManager> MakeSilentRunController(StageType type, StageCalls& calls) {
  DuiLib::CResourceSource::SetResourceZip(L"");
  DuiLib::CResourceSource::SetResourcePath(uikit_test::TestDir() + L"res\\");
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  if (!manager->CreateWnd(false)) return nullptr;
  manager->SetStageFactory([&calls, type](StageType, MiniManager* m) -> std::unique_ptr<StageBase> {
    return std::make_unique<RecordingStage>(m, type, calls);
  });
  return manager;
}

// Run with "/S" by its own test entry: the window stays hidden, so the
// install is started as the controller starts it in a silent run.
TEST(SilentRunCommands, AgreementCountsAsAcceptedInASilentRun) {
  if (!IsSilentInstall()) {
    ASSERT_EQ(std::wcsstr(::GetCommandLineW(), L" /S"), nullptr) << "/S given but not taken";
    GTEST_SKIP() << "needs /S";
  }
  StageCalls calls;
  auto manager = MakeSilentRunController(STAGE_SELECT_DIR, calls);
  ASSERT_TRUE(manager);
  TestAccess(*manager).need_read_tx() = true;
  manager->main_window()->CreateMainWindow();
  EXPECT_FALSE(::IsWindowVisible(manager->main_window()->GetViewHandle()));
  manager->StartSelectDir();
  manager->main_window()->StartInstall();
  EXPECT_EQ(calls.sureDirs, 1) << "a silent run does not wait for a tick nobody can give";
  manager->SetQuitDelayForTest(0);
  manager->Quit();
  EXPECT_TRUE(PumpUntilQuit(5000));
  manager->UnInit();
}

// Run with "/S" by its own test entry: a close from outside (a task manager
// closes the hidden window too) ends a silent run at once, as nobody could
// answer a question, and keeps the folder this run made for the next run.
TEST(SilentRunCommands, CloseFromOutsideDuringTheDownloadEndsTheRunAndKeepsTheFolder) {
  if (!IsSilentInstall()) GTEST_SKIP() << "needs /S";
  StageCalls calls;
  auto manager = MakeSilentRunController(STAGE_DOWNLOAD_FILE, calls);
  ASSERT_TRUE(manager);
  TestAccess(*manager).need_close_notify() = true;
  manager->main_window()->CreateMainWindow();
  manager->StartSelectDir();
  TestAccess(*manager).remove_install_dir() = true;
  manager->SetQuitDelayForTest(0);
  ::PostMessageW(manager->main_window()->GetViewHandle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntilQuit(5000));
  EXPECT_TRUE(manager->quit_started());
  EXPECT_FALSE(manager->WillRemoveInstallDir());
  manager->UnInit();
}

}  // namespace
