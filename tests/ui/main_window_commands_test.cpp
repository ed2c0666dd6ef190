// The main window's commands on the real skinned window, driven by posted
// mouse clicks and typed characters, with a fake owner in place of the
// controller: which command each control gives, and what the window itself
// decides (the agreement, the speed dialog, the exit panel, the links).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player_start.h"
#include "app/ui_seams.h"
#include "app/ui_language.h"
#include "tests/duilib/test_support.h"
#include "tests/ui/fake_window_owner.h"
#include "tests/ui/main_window_controls.h"
#include "ui/main_window.h"
#include "ui/my_tray_icon.h"

namespace {

using uikit_test::PumpMessages;
using Commands = std::vector<std::string>;

class MainWindowCommandsTest : public ::testing::Test, protected main_window_test::MainWindowControls {
 protected:
  MainWindow& Window() override { return *window; }

  void SetUp() override {
    UseCommandsSkin();
    // Links reach the seam below, not the desktop shell's start as the player.
    SetLinkedTokenProbeForTest([] { return false; });
    SetStartProcessHandlerForTest(
        [this](HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
          opened.push_back(file);
          return reinterpret_cast<HINSTANCE>(42);
        });
    // The mask's overlay count is the process's: a panel a test left open
    // must not keep the mask up in the next.
    MainWindow::ResetMaskOverlayCountForTest();
    window = std::make_unique<MainWindow>(&owner);
    window->GetTrayIcon().SetShellNotifyForTest([](DWORD, NOTIFYICONDATAW*) { return TRUE; });
    window->CreateMainWindow();
    hwnd = window->GetHWND();
    ASSERT_TRUE(::IsWindow(hwnd));
    PumpMessages();
  }

  void TearDown() override {
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    PumpMessages();
    SetStartProcessHandlerForTest(nullptr);
    SetLinkedTokenProbeForTest(nullptr);
  }

  void Type(const wchar_t* name, const std::wstring& text) {
    Click(name);
    for (wchar_t c : text) ::PostMessageW(hwnd, WM_CHAR, c, 0);
    PumpMessages();
  }

  void ShowDownloadPanel(bool paused) {
    window->SwitchToInstalling();
    window->ShowInstallingLayout();
    window->ShowStopButton(true);
    window->SetPauseResumeButtons(true, !paused);
  }

  FakeWindowOwner owner;
  std::unique_ptr<MainWindow> window;
  HWND hwnd = nullptr;
  std::vector<std::wstring> opened;
};

TEST_F(MainWindowCommandsTest, AgreementTickIsNeededOnlyWhenTheSettingsAskForIt) {
  owner.read_tx = true;
  window->InitAgreementState();
  ASSERT_FALSE(FindAs<DuiLib::COptionUI>(L"CheckReadTx")->IsSelected());

  Click(L"btn_install");
  EXPECT_TRUE(Visible(L"TextUserProError"));
  EXPECT_EQ(owner.commands, Commands{}) << "the install does not start";

  Click(L"CheckReadTx");
  EXPECT_TRUE(FindAs<DuiLib::COptionUI>(L"CheckReadTx")->IsSelected());
  EXPECT_FALSE(Visible(L"TextUserProError")) << "ticking hides the error";
  EXPECT_EQ(owner.commands, Commands{"OnRepoInfoUpdate"}) << "the folder check that waited for it runs";
  Click(L"btn_install");
  EXPECT_EQ(owner.Count("ConfirmInstallDir"), 1);

  Click(L"CheckReadTx");  // unticked again: the error comes back
  EXPECT_TRUE(Visible(L"TextUserProError"));

  owner.read_tx = false;
  window->ShowAgreementError(false);
  Click(L"CheckReadTx");
  Click(L"CheckReadTx");
  EXPECT_FALSE(Visible(L"TextUserProError")) << "without the setting the tick never shows an error";
  Click(L"btn_install");
  EXPECT_EQ(owner.Count("ConfirmInstallDir"), 2) << "and never blocks the install";
}

TEST_F(MainWindowCommandsTest, InstallTakesTheOptionBoxesBeforeItConfirms) {
  owner.game_auto_run = true;
  auto* autoRun = FindAs<DuiLib::COptionUI>(L"GameAtRun");
  auto* para = FindAs<DuiLib::COptionUI>(L"UserInstallPara");
  ASSERT_NE(autoRun, nullptr);
  ASSERT_NE(para, nullptr);
  autoRun->Selected(false);
  para->Selected(false);
  window->StartInstall();
  EXPECT_FALSE(owner.game_auto_run);
  EXPECT_EQ(owner.commands, (Commands{"SetGameAutoRun", "ClearUserInstallPara", "ConfirmInstallDir"}));

  owner.commands.clear();
  para->Selected(true);
  window->StartInstall();
  EXPECT_EQ(owner.commands, (Commands{"SetGameAutoRun", "ReadUserInstallPara", "ConfirmInstallDir"}));
}

TEST_F(MainWindowCommandsTest, SpeedDialogOpensUnlimitedNormalisesTypingAndSetsTheLimit) {
  owner.speed_visible = true;
  window->InitAgreementState();

  Click(L"ButtonSpeed");
  ASSERT_TRUE(Visible(L"SetSpeedDlgCtn"));
  EXPECT_TRUE(Visible(L"wnd_mask"));
  EXPECT_TRUE(FindAs<DuiLib::COptionUI>(L"SSDlgOptNoLimit")->IsSelected());
  auto* edit = FindAs<DuiLib::CEditUI>(L"SSDlgSpeedEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->IsEnabled());
  EXPECT_EQ(edit->GetText(), L"4096");

  Click(L"SSDlgOptLimit");
  EXPECT_FALSE(FindAs<DuiLib::COptionUI>(L"SSDlgOptNoLimit")->IsSelected());
  EXPECT_TRUE(edit->IsEnabled());
  edit->SetText(L"");
  Type(L"SSDlgSpeedEdit", L"0");
  EXPECT_EQ(edit->GetText(), L"") << "a leading 0 is dropped";
  Type(L"SSDlgSpeedEdit", L"2a0000");
  EXPECT_EQ(edit->GetText(), L"10240") << "letters dropped, value capped";

  Click(L"SSDlgOK");
  EXPECT_FALSE(Visible(L"SetSpeedDlgCtn"));
  EXPECT_FALSE(Visible(L"wnd_mask"));
  EXPECT_EQ(owner.commands, Commands{"ChangeSpeedLimit"});
  EXPECT_EQ(owner.limit, 10240);
}

TEST_F(MainWindowCommandsTest, SpeedDialogShowsTheLimitAndKeepsItWhenTheEditIsEmpty) {
  owner.speed_visible = true;
  window->InitAgreementState();
  owner.limit = 2048;
  Click(L"ButtonSpeed");
  EXPECT_TRUE(FindAs<DuiLib::COptionUI>(L"SSDlgOptLimit")->IsSelected());
  auto* edit = FindAs<DuiLib::CEditUI>(L"SSDlgSpeedEdit");
  EXPECT_EQ(edit->GetText(), L"2048");

  edit->SetText(L"");
  Type(L"SSDlgSpeedEdit", L"0");
  Click(L"SSDlgOK");
  EXPECT_FALSE(Visible(L"SetSpeedDlgCtn")) << "the dialog closes";
  EXPECT_EQ(owner.commands, Commands{}) << "an empty text changes nothing";

  Click(L"ButtonSpeed");
  Click(L"SSDlgOptNoLimit");
  Click(L"SSDlgOK");
  EXPECT_EQ(owner.limit, 0) << "no limit";

  Click(L"ButtonSpeed");
  Click(L"SSDlgCancel");
  EXPECT_FALSE(Visible(L"SetSpeedDlgCtn"));
}

// Each button gives its one command, and nothing else.
TEST_F(MainWindowCommandsTest, ButtonsGiveTheirCommands) {
  struct Case {
    const wchar_t* button;
    bool downloadPanel;
    bool paused;
    Commands commands;
  };
  const Case cases[] = {
      {L"ButtonUISetting", false, false, {"ShowInstallDirSetting"}},
      {L"ButtonBrowse", false, false, {"BrowseForInstallDir"}},
      {L"ButtonClose", false, false, {"KeepInstallDirOnExit", "RequestClose"}},
      {L"ButtonUIDLPause", true, false, {"PauseDownload"}},
      {L"ButtonUIDLStart", true, true, {"ResumeDownload"}},
      {L"btn_stop", true, false, {"CancelInstallOnExit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.downloadPanel) ShowDownloadPanel(c.paused);
    owner.commands.clear();
    Click(c.button);
    EXPECT_EQ(owner.commands, c.commands);
  }
  EXPECT_EQ(owner.browse_owner, hwnd) << "the folder dialog is owned by the main window";
}

TEST_F(MainWindowCommandsTest, EndOfRunButtonsGiveTheirCommands) {
  window->ShowStartGameBtn(true, true);
  Click(L"btn_start_game");
  EXPECT_EQ(owner.commands, Commands{"OnClickStartGameBtn"});

  owner.commands.clear();
  window->SwitchToInstalling();
  window->ShowInstallFailLayout();
  Click(L"ButtonRestart");
  EXPECT_EQ(owner.commands, Commands{"OnClickRestartBtn"});

  owner.commands.clear();
  Click(L"btn_exit_confirm1");
  EXPECT_EQ(owner.commands, Commands{"Quit"}) << "the failure view's exit";

  owner.commands.clear();
  window->ShowOverwriteTips(true);
  Click(L"btn_page_close1");
  EXPECT_FALSE(Visible(L"page_overwrite_tips"));
  EXPECT_EQ(owner.commands, Commands{}) << "continue changes nothing";
  window->ShowOverwriteTips(true);
  Click(L"btn_exit_confirm");
  EXPECT_EQ(owner.commands, Commands{"Quit"}) << "the overwrite tips' exit";
}

// The exit panel says what its confirmation will do, as the owner tells;
// cancel closes it and only tells the owner the question was declined (a
// run held for the answer goes on), sure ends the run.
TEST_F(MainWindowCommandsTest, ExitPanelSaysWhetherTheFolderGoesAndSureExits) {
  ShowDownloadPanel(false);
  for (bool removes : {false, true}) {
    SCOPED_TRACE(removes ? "removes" : "keeps");
    owner.removes_folder = removes;
    owner.commands.clear();
    Click(L"btn_stop");
    ASSERT_TRUE(Visible(L"ExitInstallContainer"));
    EXPECT_TRUE(Visible(L"wnd_mask"));
    EXPECT_EQ(Find(L"txt_cancel_tips")->GetText(),
              GetLanguageText(removes ? L"TIPS_CANCEL_DOWNLOAD" : L"TIPS_CLOSE_DOWNLOAD"));
    Click(L"ButtonUICancel");
    EXPECT_FALSE(Visible(L"ExitInstallContainer"));
    EXPECT_FALSE(Visible(L"wnd_mask"));
    EXPECT_EQ(owner.commands, (Commands{"CancelInstallOnExit", "OnExitQuestionDeclined"}));
  }
  Click(L"btn_stop");
  owner.commands.clear();
  Click(L"ButtonUISure");
  EXPECT_EQ(owner.commands, Commands{"OnUserExit"});
  EXPECT_FALSE(Visible(L"ExitInstallContainer"));
}

TEST_F(MainWindowCommandsTest, AgreementLinksOpenOnlyWebUrls) {
  owner.user_url = L"https://example.com/agreement";
  Click(L"ButtonUIReadTx");
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://example.com/agreement"});

  opened.clear();
  owner.user_url = L"C:\\Windows\\System32\\calc.exe";
  Click(L"ButtonUIReadTx");
  owner.user_url = L"";
  Click(L"ButtonUIReadTx");
  EXPECT_TRUE(opened.empty()) << "a path or an empty text opens nothing";
}

TEST_F(MainWindowCommandsTest, MinimiseButtonAndTrayDoubleClickBringTheWindowBack) {
  Click(L"ButtonMin");
  EXPECT_TRUE(::IsIconic(hwnd));

  CMyTrayIcon tray(window.get());
  tray.SetShellNotifyForTest([](DWORD, NOTIFYICONDATAW*) { return TRUE; });
  ASSERT_TRUE(tray.CreateWnd(false));
  ::SendMessageW(tray.GetWnd(), CMyTrayIcon::kCallbackMessage, 0, WM_LBUTTONDBLCLK);
  PumpMessages();
  EXPECT_FALSE(::IsIconic(hwnd));
  EXPECT_TRUE(::IsWindowVisible(hwnd));
}

// A close the program did not post (the taskbar's close, Alt+F4, a task
// manager's WM_CLOSE) and the tray's exit are the close button: they keep
// the folder and ask the owner to close, and the window stays. Once the
// quit has started its own close goes through, and the window's end exits.
TEST_F(MainWindowCommandsTest, ClosesFromOutsideAndTheTrayExitAreTheCloseButton) {
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"WM_CLOSE", WM_CLOSE, 0},
      {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE},
      {"tray exit", WM_COMMAND, MAKEWPARAM(kTrayCommandExit, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner.commands.clear();
    ::SendMessageW(hwnd, c.msg, c.wParam, 0);
    PumpMessages();
    EXPECT_EQ(owner.commands, (Commands{"KeepInstallDirOnExit", "RequestClose"}));
    EXPECT_TRUE(::IsWindow(hwnd));
  }
  owner.quitting = true;
  owner.commands.clear();
  ::SendMessageW(hwnd, WM_CLOSE, 1, 0);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(owner.commands, Commands{"OnUserExit"});
}

// The box shows the folder the install uses: typing changes neither it nor
// what the owner is asked (the browse and setting buttons pick a folder).
TEST_F(MainWindowCommandsTest, TypingIntoTheInstallFolderBoxChangesNothing) {
  window->SetInstallPathText(L"E:\\Games\\Morvessa");
  owner.commands.clear();
  Type(L"txt_install_path", L"X:\\other");
  ::PostMessageW(hwnd, WM_CHAR, 0x08, 0);  // backspace
  PumpMessages();
  EXPECT_EQ(Find(L"txt_install_path")->GetText(), L"E:\\Games\\Morvessa");
  EXPECT_EQ(owner.commands, Commands{});
}

// The links go through the owner's gate: once the quit has started, none opens.
TEST_F(MainWindowCommandsTest, LinksOpenNothingOnceTheQuitHasStarted) {
  owner.user_url = L"https://example.com/agreement";
  owner.quitting = true;
  Click(L"ButtonUIReadTx");
  EXPECT_TRUE(opened.empty());
  owner.quitting = false;
  Click(L"ButtonUIReadTx");
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://example.com/agreement"});
}

}  // namespace
