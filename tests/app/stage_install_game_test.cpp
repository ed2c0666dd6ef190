// The install stage: the launcher check, its install step with the
// stand-in launcher, the reports and the countdown by its timer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/stage_completed.h"
#include "app/folder_grant.h"
#include "app/stage_install_game.h"
#include "app/ui_seams.h"
#include "common/json_text.h"
#include "tests/app/app_test_support.h"
#include "tests/app/folder_rights.h"
#include "tests/app/stage_test_support.h"
#include "tests/support/test_support.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

namespace {

std::string ReadText(const std::wstring& path) {
  std::string text;
  ReadBytes(path, text);
  return text;
}

TEST(InstallCommandLineTest, Table) {
  EXPECT_EQ(L"-i ", InstallCommandLine(L"", L""));
  EXPECT_EQ(L"-i /quiet", InstallCommandLine(L"/quiet", L""));
  EXPECT_EQ(L"-i /quiet /SourceId=7", InstallCommandLine(L"/quiet", L"7"));
  EXPECT_EQ(L"-i  /SourceId=7", InstallCommandLine(L"", L"7"));
}

class StageInstallGameTest : public ::testing::Test {
 protected:
  void MakeStage(const std::string& settings, const std::wstring& launcher,
                 const std::wstring& parameter = L"") {
    ASSERT_TRUE(testsupport::WriteTextFile(
        ExeDir() + L"\\Quillrun.xml", "<?xml version=\"1.0\"?>\n<Quillrun>" + settings + "</Quillrun>\n"));
    controller_.reset(new TestController);
    stage_.reset(new StageInstallGame(&controller_->manager()));
    StageInputs inputs;
    inputs.launcher_exe_path = launcher;
    inputs.install_param = parameter;
    inputs.install_path = scratch_.path();
    inputs.grant_player_after_install = grantAfterInstall_;
    stage_->SetInputs(inputs);
    ASSERT_TRUE(stage_->Init());
  }

  void TearDown() override {
    if (stage_) stage_->UnInit();
  }

  // The stand-in launcher, copied into the scratch folder.
  std::wstring CopyLauncher() {
    const std::wstring path = scratch_.Join(L"launcher.exe");
    EXPECT_TRUE(CopyFileW((ExeDir() + L"\\launcher.exe").c_str(), path.c_str(), FALSE));
    return path;
  }

  StageMessageRecorder& recorder() { return controller_->recorder(); }

  // Waits for the stage's report: one, a failure with `code`.
  void ExpectOnlyFailure(int32_t code) {
    ASSERT_TRUE(PumpUntil([&] { return !recorder().messages.empty(); }, 5000));
    ASSERT_EQ(1u, recorder().messages.size());
    EXPECT_EQ(WM_STAGE_FAILED, recorder().messages[0].msg);
    EXPECT_EQ(static_cast<WPARAM>(code), recorder().messages[0].wParam);
  }

  // Runs the stage with a window that is gone in place of its own: posts to
  // it and timers on it are refused.
  void RunWithAGoneWindow() {
    HWND gone = CreateWindowExW(0, L"static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    ASSERT_FALSE(PostMessageW(gone, WM_NULL, 0, 0)) << "the stand-in window still takes posts";
    HWND own = stage_->GetWnd();
    stage_->SetWndForTest(gone);
    stage_->run();
    stage_->SetWndForTest(own);
  }

  testsupport::ScratchDir scratch_;
  bool grantAfterInstall_ = false;
  ReportRecorder reports_;
  std::unique_ptr<TestController> controller_;
  std::unique_ptr<StageInstallGame> stage_;
};

TEST_F(StageInstallGameTest, MissingLauncherFailsTheStage) {
  MakeStage("", scratch_.Join(L"launcher.exe"));
  stage_->run();
  ASSERT_NO_FATAL_FAILURE(ExpectOnlyFailure(ERR_LAUNCHER_EXE_MISSING));
  EXPECT_EQ(0, recorder().messages[0].lParam);
  const auto failures = reports_.WithAction("download_failed");
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ("{\"error_code\":-1,\"error_msg\":\"launcher exe not found\",\"progress\":100,\"speed\":0}\n",
            failures[0].ext_content);
  EXPECT_TRUE(reports_.WithAction("download_success").empty());
}

TEST_F(StageInstallGameTest, InstallStepThenCountdownBySecondsThenSuccess) {
  const std::wstring launcher = CopyLauncher();
  MakeStage("<Product><GameID>55555</GameID></Product><GameParam><SourceID>7</SourceID></GameParam>",
            launcher, L"/quiet");
  const DWORD start = GetTickCount();
  stage_->run();
  EXPECT_EQ(kCountdownSeconds, stage_->countdown());
  ASSERT_EQ(1u, reports_.WithAction("download_success").size());
  EXPECT_EQ("", reports_.WithAction("download_success")[0].ext_content);

  // Five ticks count 5 to 1 down; the sixth, about six seconds in, succeeds.
  ASSERT_TRUE(PumpUntil([&] { return stage_->countdown() == 3; }, 5000));
  EXPECT_TRUE(recorder().messages.empty());
  ASSERT_TRUE(PumpUntil([&] { return !recorder().messages.empty(); }, 10000));
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 5500u);
  EXPECT_EQ(0, stage_->countdown());
  ASSERT_EQ(1u, recorder().messages.size());
  EXPECT_EQ(WM_STAGE_SUCCEEDED, recorder().messages[0].msg);
  PumpFor(1500);
  EXPECT_EQ(1u, recorder().messages.size()) << "the timer stopped";

  ASSERT_TRUE(PumpUntil([&] { return ReadText(scratch_.Join(L"launcher_runs.log")).size() > 0; }, 10000));
  EXPECT_NE(std::string::npos,
            ReadText(scratch_.Join(L"launcher_runs.log")).find("cmdline=-i /quiet /SourceId=7"));
}

// The player quits during the install step and the countdown ends in the
// quit's delay: the completed stage does not start and no launcher runs
// against the player's exit.
TEST_F(StageInstallGameTest, CountdownEndingDuringTheQuitDelayStartsNoLauncher) {
  const std::wstring launcher = CopyLauncher();
  ASSERT_TRUE(testsupport::WriteTextFile(ExeDir() + L"\\Quillrun.xml",
                                         "<?xml version=\"1.0\"?>\n<Quillrun><Product><GameID>55555</GameID>"
                                         "</Product></Quillrun>\n"));
  int launches = 0;
  SetStartProcessExHandlerForTest([&](SHELLEXECUTEINFOW* info) -> BOOL {
    ++launches;
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE;
  });
  std::vector<StageType> started;
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  ASSERT_TRUE(manager->CreateWnd(false));
  manager->SetStageFactory([&](StageType type, MiniManager* owner) -> std::unique_ptr<StageBase> {
    started.push_back(type);
    if (type == STAGE_INSTALL_GAME) return std::make_unique<StageInstallGame>(owner);
    if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(owner);
    return std::make_unique<PassingStage>(owner, type, scratch_.path());
  });
  manager->StartSelectDir();
  ASSERT_TRUE(PumpUntil(
      [&] {
        return manager->current_stage() && manager->current_stage()->GetStageType() == STAGE_INSTALL_GAME;
      },
      5000));
  auto* install = static_cast<StageInstallGame*>(manager->current_stage());
  ASSERT_EQ(launcher, TestAccess(*manager).launcher_exe_path());

  manager->Quit();
  // The countdown is over by its clock: its next tick reports the success.
  install->SetClockForTest([] { return GetTickCount() + 60000; });
  SendMessageW(install->GetWnd(), WM_TIMER, kCountdownTimerId, 0);
  ASSERT_EQ(0, install->countdown());
  ASSERT_TRUE(PumpUntilQuit(10000));
  SetStartProcessExHandlerForTest(nullptr);

  EXPECT_EQ(started, (std::vector<StageType>{STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME}));
  EXPECT_EQ(0, launches);
  EXPECT_EQ(0, manager->GetExitCode());
  manager->UnInit();
}

// Messages another program posts to the stage's window end nothing: the
// ids the stage once took its failures from, with an exit code in them, and
// timer messages that look like the countdown's. The clock alone ends the
// countdown, and the stage ends once.
TEST_F(StageInstallGameTest, OnlyTheClockEndsTheCountdownAndTheStageEndsOnce) {
  const std::wstring launcher = CopyLauncher();
  MakeStage("", launcher);  // GameID defaults to 2001446: nothing is started
  DWORD now = 100000;
  stage_->SetClockForTest([&] { return now; });
  stage_->run();
  ASSERT_EQ(kCountdownSeconds, stage_->countdown());
  for (UINT foreign = 0x51BC; foreign <= 0x51BE; ++foreign) SendMessageW(stage_->GetWnd(), foreign, 4242, 9);
  for (int n = 0; n < 6; ++n) SendMessageW(stage_->GetWnd(), WM_TIMER, kCountdownTimerId, 0);
  EXPECT_EQ(kCountdownSeconds, stage_->countdown()) << "timer messages counted the countdown down";
  EXPECT_TRUE(TestAccess(controller_->manager()).stage_reports().empty())
      << "a posted message ended the stage";

  now += 2 * kCountdownPeriodMs;
  SendMessageW(stage_->GetWnd(), WM_TIMER, kCountdownTimerId, 0);
  EXPECT_EQ(kCountdownSeconds - 2, stage_->countdown());
  EXPECT_TRUE(TestAccess(controller_->manager()).stage_reports().empty());

  now += kCountdownSeconds * kCountdownPeriodMs;
  SendMessageW(stage_->GetWnd(), WM_TIMER, kCountdownTimerId, 0);
  for (int n = 0; n < 3; ++n) SendMessageW(stage_->GetWnd(), WM_TIMER, kCountdownTimerId, 0);
  ASSERT_TRUE(PumpUntil([&] { return !recorder().messages.empty(); }, 5000));
  ASSERT_EQ(1u, recorder().messages.size());
  EXPECT_EQ(WM_STAGE_SUCCEEDED, recorder().messages[0].msg);
  EXPECT_TRUE(TestAccess(controller_->manager()).stage_reports().empty()) << "the stage ended twice";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(scratch_.Join(L"launcher_runs.log").c_str()));
}

// The stage's failures reach the controller even when the stage's own
// window refuses every post (here: a window that is gone); a silent run
// would otherwise wait for good.
TEST_F(StageInstallGameTest, FailuresArriveWhenTheStageWindowRefusesPosts) {
  struct Case {
    const char* what;
    const char* settings;
    bool writeNotAProgram;
    int32_t code;
  };
  const Case cases[] = {
      {"launcher missing", "", false, ERR_LAUNCHER_EXE_MISSING},
      {"install step cannot start", "<Product><GameID>55555</GameID></Product>", true,
       ERR_INSTALL_PROCESS_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = scratch_.Join(L"launcher.exe");
    DeleteFileW(path.c_str());
    if (c.writeNotAProgram) {
      ASSERT_TRUE(testsupport::WriteTextFile(path, "not a program"));
    }
    if (stage_) stage_->UnInit();
    MakeStage(c.settings, path);
    ASSERT_NO_FATAL_FAILURE(RunWithAGoneWindow());
    ExpectOnlyFailure(c.code);
  }
}

// Without its countdown timer nothing would ever end the stage (a silent
// run would wait hidden for good): it fails with its own code instead.
TEST_F(StageInstallGameTest, CountdownWhoseTimerCannotBeSetFailsTheStage) {
  const std::wstring launcher = CopyLauncher();
  MakeStage("", launcher);
  ASSERT_NO_FATAL_FAILURE(RunWithAGoneWindow());
  ASSERT_NO_FATAL_FAILURE(ExpectOnlyFailure(kExitCountdownTimerFailed));
  EXPECT_NE(0, recorder().messages[0].lParam) << "the system's error";
}

TEST_F(StageInstallGameTest, InstallStepThatCannotStartFailsTheStage) {
  const std::wstring notAProgram = scratch_.Join(L"launcher.exe");
  ASSERT_TRUE(testsupport::WriteTextFile(notAProgram, "not a program"));
  MakeStage("<Product><GameID>55555</GameID></Product>", notAProgram);
  stage_->run();
  ASSERT_TRUE(PumpUntil([&] { return !recorder().messages.empty(); }, 5000));
  EXPECT_EQ(WM_STAGE_FAILED, recorder().messages[0].msg);
  EXPECT_EQ(static_cast<WPARAM>(ERR_INSTALL_PROCESS_FAILED), recorder().messages[0].wParam);
  EXPECT_EQ(0, recorder().messages[0].lParam);
  EXPECT_EQ(1u, reports_.WithAction("download_success").size());
}

// The protected install folder opens to the player (modify, the list still
// protected) only once the launcher's install step has started, or where the
// game has none; never when the step could not start, nor for a folder the
// program did not protect.
TEST_F(StageInstallGameTest, ThePlayerMayModifyTheProtectedFolderOnceTheInstallStepStarted) {
  struct Case {
    const char* what;
    const char* settings;
    bool realLauncher;
    bool protectedFolder;
    bool opened;
  };
  const Case cases[] = {
      {"the install step started", "<Product><GameID>55555</GameID></Product>", true, true, true},
      {"a game without an install step", "", true, true, true},
      {"the install step could not start", "<Product><GameID>55555</GameID></Product>", false, true, false},
      {"a folder the program did not protect", "<Product><GameID>55555</GameID></Product>", true, false,
       false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own each: the launcher an earlier case started may still run.
    const std::wstring launcher = scratch_.Join(L"launcher" + std::to_wstring(++number) + L".exe");
    if (c.realLauncher) {
      ASSERT_TRUE(CopyFileW((ExeDir() + L"\\launcher.exe").c_str(), launcher.c_str(), FALSE));
    } else {
      ASSERT_TRUE(testsupport::WriteTextFile(launcher, "not a program"));
    }
    grantAfterInstall_ = c.protectedFolder;
    DaclWriteCapture capture;
    MakeStage(c.settings, launcher);
    stage_->run();
    if (!c.opened) {
      EXPECT_EQ(0u, capture.count());
    } else {
      ASSERT_EQ(1u, capture.count());
      EXPECT_TRUE(capture.isProtected(0));
      const std::vector<AllowedEntry> player = TestAccountEntries(capture.written(0));
      ASSERT_EQ(1u, player.size());
      EXPECT_EQ(kModifyRights, player[0].mask);
    }
    stage_->UnInit();
    stage_.reset();
    controller_.reset();
  }
}

}  // namespace
