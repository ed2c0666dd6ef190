// The controller's stage machine, driven by fake stages that report the real
// stage messages to it.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_codes.h"
#include "common/logger.h"
#include "app/mini_manager.h"
#include "app/ui_language.h"
#include "app/url_protocol.h"
#include "common/cmdline.h"
#include "common/scoped_key.h"
#include "lib_src/duilib/UILanguage.h"
#include "common/text_convert.h"
#include "tests/app/stage_machine_fakes.h"
#include "tests/app/mini_manager_test_access.h"
#include "tests/support/log_capture.h"
#include "ui/program_windows_factory.h"

namespace {

constexpr StageMessage kSucceed{WM_STAGE_SUCCEEDED, 0};
constexpr StageMessage kRetry{WM_DOWNLOAD_RETRY, 7200003};
StageMessage Fail(WPARAM code) { return {WM_STAGE_FAILED, code}; }

const StageType kStageOrder[] = {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME, STAGE_COMPLETED};

// A manager with its window, on fake stages that record into `record`;
// null when its window could not be made.
std::shared_ptr<MiniManager> NewManager(StageRecord& record) {
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  if (!manager->CreateWnd(false)) return nullptr;
  manager->SetStageFactory(FakeStageFactory(record));
  return manager;
}

// Every stage before `current` succeeds, so that the run waits in it.
void SucceedUpTo(StageRecord& record, StageType current) {
  for (StageType type : kStageOrder) {
    if (type == current) break;
    record.onRun[type] = {kSucceed};
  }
}

class StageMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_shared<MiniManager>(MakeProgramWindows);
    ASSERT_TRUE(manager_->CreateWnd(false));
    std::string reportUri;
    manager_->ReadSettings(reportUri);
    manager_->SetStageFactory(FakeStageFactory(record_));
    // Runs end at once; the tests of messages that arrive during the quit's
    // delay make managers of their own, with the delay.
    manager_->SetQuitDelayForTest(0);
  }
  void TearDown() override { manager_->UnInit(); }

  void ScriptAllSucceed() {
    for (StageType type : kStageOrder) record_.onRun[type] = {kSucceed};
  }

  // The first download fails and the run shows its failure; any later one
  // succeeds.
  void FailTheFirstDownload() {
    ScriptAllSucceed();
    record_.onRun[STAGE_DOWNLOAD_FILE] = {Fail(7200002)};
    record_.onLaterRun[STAGE_DOWNLOAD_FILE] = {kSucceed};
    manager_->StartSelectDir();
    PumpPending();
    ASSERT_EQ(manager_->GetExitCode(), 7200002);
  }

  StageRecord record_;
  std::shared_ptr<MiniManager> manager_;
};

TEST_F(StageMachineTest, FullRunWalksEveryStageAndEndsWithZero) {
  ScriptAllSucceed();
  manager_->SetExitCode(5);  // a complete run ends with 0 whatever came before
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));

  EXPECT_EQ(record_.started, (std::vector<StageType>{STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE,
                                                     STAGE_INSTALL_GAME, STAGE_COMPLETED}));
  EXPECT_EQ(manager_->GetExitCode(), 0);
  EXPECT_EQ(manager_->current_stage(), nullptr);
  // Each stage got what the one before it found.
  EXPECT_EQ(TestAccess(*manager_).install_path(), kFakeInstallPath);
  EXPECT_EQ(record_.inputs[STAGE_DOWNLOAD_FILE].install_path, kFakeInstallPath);
  EXPECT_EQ(record_.inputs[STAGE_INSTALL_GAME].launcher_exe_path, kFakeLauncherPath);
  EXPECT_EQ(record_.inputs[STAGE_COMPLETED].launcher_exe_path, kFakeLauncherPath);
  EXPECT_EQ(record_.inputs[STAGE_COMPLETED].install_path, kFakeInstallPath);
  // Finished stages were uninitialised: folder, download, install, completed.
  EXPECT_EQ(record_.uninits, 4);
}

TEST_F(StageMachineTest, FinalFailureKeepsItsCodeAndShowsTheFailureView) {
  struct Case {
    StageType failing;
    WPARAM code;
    bool stageStaysCurrent;
    int32_t exitCode;
  };
  const Case cases[] = {
      {STAGE_DOWNLOAD_FILE, 7200003, false, 7200003},
      {STAGE_INSTALL_GAME, 7200102, false, 7200102},
      {STAGE_COMPLETED, ERROR_FILE_NOT_FOUND, true, ERROR_FILE_NOT_FOUND},
      // A failure without a code of its own never reads as success.
      {STAGE_DOWNLOAD_FILE, 0, false, kExitDownloadFailedWithoutCode},
      {STAGE_INSTALL_GAME, 0, false, kExitInstallFailedWithoutCode},
      {STAGE_COMPLETED, 0, true, kExitLaunchFailedWithoutCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    ScriptAllSucceed();
    record.onRun = record_.onRun;
    record.onRun[c.failing] = {Fail(c.code)};

    manager->StartSelectDir();
    PumpPending();

    EXPECT_EQ(manager->GetExitCode(), c.exitCode);
    EXPECT_EQ(TestAccess(*manager).phase(), STAGE_COMPLETED);
    EXPECT_FALSE(manager->quit_started()) << "a visible run waits for the user";
    if (c.stageStaysCurrent) {
      ASSERT_NE(manager->current_stage(), nullptr);
      EXPECT_EQ(manager->current_stage()->GetStageType(), STAGE_COMPLETED);
    } else {
      EXPECT_EQ(manager->current_stage(), nullptr);
    }
    manager->UnInit();
  }
}

TEST_F(StageMachineTest, RetryThenSuccessEndsWithZero) {
  ScriptAllSucceed();
  record_.onRun[STAGE_DOWNLOAD_FILE] = {kRetry};
  record_.onRetry[STAGE_DOWNLOAD_FILE] = {kSucceed};
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(record_.retries, 1);
  EXPECT_EQ(manager_->GetExitCode(), 0);
}

TEST_F(StageMachineTest, RestartFromTheFailureViewThenSuccessEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(FailTheFirstDownload());

  manager_->OnClickRestartBtn();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(manager_->GetExitCode(), 0);
  EXPECT_EQ(record_.runs[STAGE_SELECT_DIR], 2);
}

// The restart's wake-up refused as well as the reports': the restart still
// runs and the run still ends.
TEST_F(StageMachineTest, RestartRunsWhenItsWakeUpIsRefused) {
  ASSERT_NO_FATAL_FAILURE(FailTheFirstDownload());

  manager_->RefuseStageWakeForTest(true);
  manager_->OnClickRestartBtn();
  const bool ended = PumpUntilQuit(10000);
  manager_->RefuseStageWakeForTest(false);
  ASSERT_TRUE(ended);
  EXPECT_EQ(manager_->GetExitCode(), 0);
  EXPECT_EQ(record_.runs[STAGE_SELECT_DIR], 2);
}

TEST_F(StageMachineTest, RetryMessageOutsideTheDownloadIsIgnored) {
  for (StageType type : {STAGE_SELECT_DIR, STAGE_INSTALL_GAME}) {
    SCOPED_TRACE(static_cast<int>(type));
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    record.onRun[STAGE_SELECT_DIR] = {kSucceed};
    record.onRun[STAGE_DOWNLOAD_FILE] = {kSucceed};
    record.onRun[type] = {kRetry};

    manager->StartSelectDir();
    PumpPending();

    EXPECT_EQ(record.retries, 0);
    ASSERT_NE(manager->current_stage(), nullptr);
    EXPECT_EQ(manager->current_stage()->GetStageType(), type);
    EXPECT_EQ(manager->GetExitCode(), 0);
    manager->UnInit();
  }
}

TEST_F(StageMachineTest, MessageOfAReplacedStageDoesNotReachItsSuccessor) {
  // The folder stage reports twice; the second report was queued for a stage
  // that is gone by the time it arrives.
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed, kSucceed};
  manager_->StartSelectDir();
  PumpPending();
  ASSERT_NE(manager_->current_stage(), nullptr);
  EXPECT_EQ(manager_->current_stage()->GetStageType(), STAGE_DOWNLOAD_FILE);
  EXPECT_EQ(record_.started.size(), 2u);

  // A failure the download stage queued before a restart replaced it.
  record_.onRun[STAGE_SELECT_DIR] = {};
  static_cast<FakeStage*>(manager_->current_stage())->Report(Fail(7200001));
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_EQ(manager_->GetExitCode(), 0);
  ASSERT_NE(manager_->current_stage(), nullptr);
  EXPECT_EQ(manager_->current_stage()->GetStageType(), STAGE_SELECT_DIR);
}

// Stage messages posted to the controller's window, as any program of the
// same user can post them, are no stage's report: whatever stage is
// current (or none), nothing moves, nothing ends and the exit code stays.
// The first one is logged, the rest are not.
TEST_F(StageMachineTest, StageMessagesNoStageReportedMoveNothing) {
  struct Case {
    StageType current;  // STAGE_NONE: no stage yet
    StageMessage message;
  };
  const Case cases[] = {
      {STAGE_NONE, kSucceed},
      {STAGE_NONE, Fail(7200001)},
      {STAGE_SELECT_DIR, kSucceed},  // the folder never confirmed
      {STAGE_SELECT_DIR, Fail(7200001)},
      {STAGE_DOWNLOAD_FILE, kSucceed},
      {STAGE_DOWNLOAD_FILE, kRetry},
      {STAGE_DOWNLOAD_FILE, Fail(7200001)},
      {STAGE_INSTALL_GAME, kSucceed},
      {STAGE_COMPLETED, Fail(7200001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " 0x" + std::to_string(c.message.msg));
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    manager->SetExitCode(42);
    SucceedUpTo(record, c.current);
    if (c.current != STAGE_NONE) manager->StartSelectDir();
    PumpPending();
    const size_t started = record.started.size();
    const int32_t phase = TestAccess(*manager).phase();
    const int32_t exitCode = manager->GetExitCode();  // the install's success set 0
    ASSERT_EQ(phase, c.current);

    {
      testsupport::LogCapture log;
      for (int i = 0; i < 3; ++i) PostMessageW(manager->GetWnd(), c.message.msg, c.message.wParam, 0);
      PumpPending();
      EXPECT_EQ(log.Count(L"that no stage reported dropped"), 1u);
    }

    EXPECT_EQ(record.started.size(), started) << "no stage started";
    EXPECT_EQ(TestAccess(*manager).phase(), phase);
    EXPECT_EQ(record.retries, 0);
    EXPECT_EQ(record.uninits, static_cast<int>(started) - (c.current == STAGE_NONE ? 0 : 1));
    EXPECT_EQ(manager->GetExitCode(), exitCode);
    EXPECT_FALSE(manager->quit_started());
    manager->UnInit();
  }
}

// A report whose wake-up the controller's window refuses (its message queue
// is full) still arrives: the run goes to its end.
TEST_F(StageMachineTest, ReportsArriveWhenTheirWakeUpIsRefused) {
  ScriptAllSucceed();
  manager_->RefuseStageWakeForTest(true);
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(60000));
  EXPECT_EQ(record_.started, (std::vector<StageType>{STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE,
                                                     STAGE_INSTALL_GAME, STAGE_COMPLETED}));
  EXPECT_EQ(manager_->GetExitCode(), 0);
}

// When the window refuses the wake-up and the timer cannot be set either
// (here: the report is made while the window is gone), the report comes
// with the next message the window handles, whatever it is.
TEST_F(StageMachineTest, ReportsArriveWithAnyMessageWhenWakeUpAndTimerAreRefused) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  HWND gone = CreateWindowExW(0, L"static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  ASSERT_EQ(0u, SetTimer(gone, kStageReportTimerId, USER_TIMER_MINIMUM, nullptr)) << "the timer still sets";
  const HWND own = manager_->GetWnd();
  manager_->SetWndForTest(gone);
  manager_->StartSelectDir();
  manager_->SetWndForTest(own);
  ASSERT_EQ(1u, TestAccess(*manager_).stage_reports().size());
  SendMessageW(own, WM_NULL, 0, 0);
  EXPECT_TRUE(TestAccess(*manager_).stage_reports().empty()) << "the report still waits";
  EXPECT_EQ(record_.started, (std::vector<StageType>{STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE}));
}

// The delayed quit's WM_QUIT refused (a full queue) is posted again: the
// loop still ends.
TEST_F(StageMachineTest, DelayedQuitEndsTheLoopWhenItsQuitIsRefused) {
  MiniManager::RefuseQuitPostsForTest(3);
  manager_->Quit();
  const bool ended = PumpUntilQuit(10000);
  MiniManager::RefuseQuitPostsForTest(0);
  EXPECT_TRUE(ended) << "the quit was lost";
}

// Only a loop ended by the program's own quit leaves the exit code as the
// run decided it; any other end is a failure of its own.
TEST_F(StageMachineTest, LoopThatEndsBeforeTheQuitIsAFailedRun) {
  struct Case {
    const char* what;
    bool quitBegun;
    bool loopEndedByQuit;
    int32_t codeBefore;
    int32_t expected;
  };
  const Case cases[] = {
      {"loop failed before the quit", false, false, 0, kExitMessageLoopEndedEarly},
      {"loop ended by a quit the gate refused", false, true, 0, kExitMessageLoopEndedEarly},
      {"loop failed after the quit began", true, false, 0, kExitMessageLoopEndedEarly},
      {"earlier failure keeps its code", false, false, 4242, 4242},
      {"the program's quit", true, true, 0, 0},
      {"the program's quit after a failure", true, true, 4242, 4242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestAccess(*manager_).quit_started() = c.quitBegun;
    manager_->SetExitCode(c.codeBefore);
    bool gateAsked = false;
    manager_->SetMessageLoopForTest([&](const std::function<bool()>& quitBegun) {
      gateAsked = true;
      EXPECT_EQ(c.quitBegun, quitBegun());
      return c.loopEndedByQuit;
    });
    manager_->Run();
    EXPECT_TRUE(gateAsked);
    EXPECT_EQ(c.expected, manager_->GetExitCode());
  }
  manager_->SetMessageLoopForTest(nullptr);
}

// A windowed run that ends on an error a new try cannot mend tells the
// player why, in the UI language, before it goes; a silent run (its own
// entry, with "/S") has nobody to tell.
void ExpectToldThenEnded(MiniManager& manager, const wchar_t* key, int32_t code);

TEST_F(StageMachineTest, MissingInstallationAfterTheInstallIsAFailedRun) {
  ScriptAllSucceed();
  TestAccess(*manager_).need_check_install() = true;  // no install key in the test prefix
  ExpectToldThenEnded(*manager_, L"TIPS_INSTALL_NOT_FOUND", kExitInstallCheckFailed);
  EXPECT_EQ(record_.runs[STAGE_COMPLETED], 0);
}

TEST_F(StageMachineTest, MissingLauncherAfterTheDownloadIsToldAndEndsTheRun) {
  ScriptAllSucceed();
  record_.onRun[STAGE_INSTALL_GAME] = {Fail(ERR_LAUNCHER_EXE_MISSING)};
  ExpectToldThenEnded(*manager_, L"TIPS_LAUNCHER_MISSING", ERR_LAUNCHER_EXE_MISSING);
  EXPECT_EQ(record_.runs[STAGE_COMPLETED], 0);
}

TEST_F(StageMachineTest, StartGameButtonRestartsOnlyTheCompletedStage) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  manager_->StartSelectDir();
  PumpPending();
  manager_->OnClickStartGameBtn();  // download stage current: nothing
  EXPECT_EQ(record_.restarts, 0);

  StageRecord record;
  auto manager = NewManager(record);
  ASSERT_NE(manager, nullptr);
  for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
    record.onRun[type] = {kSucceed};
  record.onRun[STAGE_COMPLETED] = {Fail(ERROR_ACCESS_DENIED)};
  manager->StartSelectDir();
  PumpPending();
  ASSERT_EQ(manager->GetExitCode(), static_cast<int32_t>(ERROR_ACCESS_DENIED));
  manager->OnClickStartGameBtn();
  EXPECT_EQ(record.restarts, 1);
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(manager->GetExitCode(), 0);
  manager->UnInit();
}

TEST_F(StageMachineTest, QuitStopsTheDownloadOnceHoweverOftenItIsCalled) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  manager_->StartSelectDir();
  PumpPending();
  ASSERT_EQ(TestAccess(*manager_).phase(), STAGE_DOWNLOAD_FILE);
  TestAccess(*manager_).remove_install_dir() = true;
  TestAccess(*manager_).need_close_notify() = false;

  manager_->RequestClose();  // no confirmation: user exit, then quit
  manager_->Quit();
  manager_->OnUserExit();  // the main window's destruction
  manager_->PostErrorQuit();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_FALSE(PumpUntilQuit(1500)) << "one delayed quit, one WM_QUIT";
  EXPECT_EQ(record_.stops, 1);
  EXPECT_EQ(manager_->GetExitCode(), 0);
}

// The delayed quit takes what it needs when it starts: the controller may
// be gone before it fires.
TEST_F(StageMachineTest, DelayedQuitEndsTheLoopAfterTheControllerIsGone) {
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  ASSERT_TRUE(manager->CreateWnd(false));
  manager->Quit();
  manager->UnInit();
  manager.reset();
  EXPECT_TRUE(PumpUntilQuit(5000));
}

// Once the quit has started, a stage message still on its way starts
// nothing: no retry, no next stage, no launch. A failure still decides the
// exit code.
TEST_F(StageMachineTest, StageMessagesAfterQuitStartNothing) {
  // What was lost is logged as an error; the completed stage's success,
  // which a silent run posts just before its own quit, loses nothing.
  struct Case {
    StageType current;
    StageMessage message;
    int32_t exitCode;
    bool loggedAsError;
  };
  const Case cases[] = {
      {STAGE_SELECT_DIR, kSucceed, 0, true},
      {STAGE_DOWNLOAD_FILE, kSucceed, 0, true},
      {STAGE_DOWNLOAD_FILE, kRetry, 0, true},
      {STAGE_DOWNLOAD_FILE, Fail(30003), 30003, true},
      {STAGE_DOWNLOAD_FILE, Fail(0), kExitDownloadFailedWithoutCode, true},
      {STAGE_INSTALL_GAME, kSucceed, 0, true},  // the countdown ended in the quit delay
      {STAGE_INSTALL_GAME, Fail(7200102), 7200102, true},
      {STAGE_COMPLETED, kSucceed, 0, false},
      {STAGE_COMPLETED, Fail(0), kExitLaunchFailedWithoutCode, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " 0x" + std::to_string(c.message.msg));
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    SucceedUpTo(record, c.current);
    manager->StartSelectDir();
    PumpPending();
    ASSERT_NE(manager->current_stage(), nullptr);
    ASSERT_EQ(manager->current_stage()->GetStageType(), c.current);
    const size_t started = record.started.size();

    manager->Quit();
    static_cast<FakeStage*>(manager->current_stage())->Report(c.message);
    {
      testsupport::LogCapture log;
      ASSERT_TRUE(PumpUntilQuit(5000));
      EXPECT_EQ(log.Contains(L"[MiniManager][E]"), c.loggedAsError);
    }

    EXPECT_EQ(record.started.size(), started) << "no stage started after the quit";
    EXPECT_EQ(record.retries, 0);
    EXPECT_EQ(manager->GetExitCode(), c.exitCode);
    ASSERT_NE(manager->current_stage(), nullptr);
    EXPECT_EQ(manager->current_stage()->GetStageType(), c.current);
    manager->UnInit();
  }
}

TEST_F(StageMachineTest, RestartAskedForAfterQuitStartsNothing) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  record_.onRun[STAGE_DOWNLOAD_FILE] = {Fail(7200002)};
  manager_->StartSelectDir();
  PumpPending();
  manager_->OnClickRestartBtn();
  manager_->Quit();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(record_.runs[STAGE_SELECT_DIR], 1);
  EXPECT_EQ(manager_->GetExitCode(), 7200002);
}

// A stage whose start fails is neither run nor made current, and nothing
// follows it: the run ends as a failure.
TEST_F(StageMachineTest, StageWhoseStartFailsNeverRunsAndEndsTheRun) {
  for (StageType failing : kStageOrder) {
    SCOPED_TRACE(static_cast<int>(failing));
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    manager->SetQuitDelayForTest(0);
    for (StageType type : kStageOrder) record.onRun[type] = {kSucceed};
    record.failingInit = {failing};

    manager->StartSelectDir();
    ASSERT_TRUE(PumpUntilQuit(5000));

    EXPECT_EQ(record.runs[failing], 0);
    EXPECT_EQ(record.started.back(), failing) << "no stage after the one that failed to start";
    EXPECT_TRUE(manager->current_stage() == nullptr || manager->current_stage()->GetStageType() != failing);
    EXPECT_NE(TestAccess(*manager).phase(), failing);
    EXPECT_EQ(manager->GetExitCode(), kExitStageStartFailed);
    EXPECT_EQ(record.destroyed, static_cast<int>(record.started.size()) - (manager->current_stage() ? 1 : 0));
    manager->UnInit();
  }
}

// Once the quit has started, no command of the windows reaches a stage or
// changes what the run does (the window can be shown again in the delay).
TEST_F(StageMachineTest, CommandsAfterQuitDoNothing) {
  struct Case {
    const char* command;
    StageType current;
    void (*call)(MiniManager&);
  };
  const Case cases[] = {
      {"install", STAGE_SELECT_DIR, [](MiniManager& m) { m.ConfirmInstallDir(); }},
      {"folder setting", STAGE_SELECT_DIR, [](MiniManager& m) { m.ShowInstallDirSetting(); }},
      {"browse", STAGE_SELECT_DIR, [](MiniManager& m) { m.BrowseForInstallDir(nullptr); }},
      {"agreement ticked", STAGE_SELECT_DIR, [](MiniManager& m) { m.OnRepoInfoUpdate(); }},
      {"pause", STAGE_DOWNLOAD_FILE, [](MiniManager& m) { m.PauseDownload(); }},
      {"resume", STAGE_DOWNLOAD_FILE, [](MiniManager& m) { m.ResumeDownload(); }},
      {"speed limit", STAGE_DOWNLOAD_FILE, [](MiniManager& m) { m.ChangeSpeedLimit(100); }},
      {"close notify limit", STAGE_DOWNLOAD_FILE, [](MiniManager& m) { m.SetDownloadSpeedLimit(100); }},
      {"retry", STAGE_DOWNLOAD_FILE, [](MiniManager& m) { m.OnClickRestartBtn(); }},
      {"start game", STAGE_COMPLETED, [](MiniManager& m) { m.OnClickStartGameBtn(); }},
      {"options", STAGE_SELECT_DIR,
       [](MiniManager& m) {
         m.SetGameAutoRun(true);
         m.ReadUserInstallPara();
         m.CancelInstallOnExit();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    manager->SetQuitDelayForTest(0);
    SucceedUpTo(record, c.current);
    manager->StartSelectDir();
    PumpPending();
    ASSERT_EQ(manager->current_stage()->GetStageType(), c.current);
    TestAccess(*manager).user_install_para() = L"/kept";
    TestAccess(*manager).remove_install_dir() = true;
    manager->KeepInstallDirOnExit();
    manager->Quit();
    const size_t started = record.started.size();

    c.call(*manager);
    ASSERT_TRUE(PumpUntilQuit(5000));

    EXPECT_TRUE(record.commands.empty()) << record.commands.front();
    EXPECT_EQ(record.started.size(), started) << "no stage started";
    EXPECT_EQ(manager->limit_speed(), 0);
    EXPECT_FALSE(TestAccess(*manager).game_auto_run());
    EXPECT_EQ(TestAccess(*manager).user_install_para(), L"/kept");
    EXPECT_FALSE(manager->WillRemoveInstallDir()) << "the close button's choice stays";
    EXPECT_EQ(manager->GetExitCode(), 0);
    manager->UnInit();
  }
}

// A stage stays alive for the whole of a command's call into it, also when
// the machine moves on inside the call (a nested message loop).
TEST_F(StageMachineTest, StageOutlivesTheCommandThatEndsIt) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  manager_->StartSelectDir();
  PumpPending();
  ASSERT_EQ(manager_->current_stage()->GetStageType(), STAGE_DOWNLOAD_FILE);
  record_.pauseRunsNestedLoop = true;
  const int destroyedBefore = record_.destroyed;

  manager_->PauseDownload();

  EXPECT_FALSE(record_.freedDuringItsCall);
  EXPECT_EQ(record_.destroyed, destroyedBefore + 1) << "freed once the call is over";
  ASSERT_NE(manager_->current_stage(), nullptr);
  EXPECT_EQ(manager_->current_stage()->GetStageType(), STAGE_INSTALL_GAME);
}

// A quit step that throws still ends the run, with a failure code.
TEST_F(StageMachineTest, QuitEndsTheRunWhenStoppingTheDownloadThrows) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  record_.stopThrows = true;
  manager_->StartSelectDir();
  PumpPending();
  ASSERT_EQ(TestAccess(*manager_).phase(), STAGE_DOWNLOAD_FILE);

  EXPECT_NO_THROW(manager_->Quit());
  EXPECT_TRUE(PumpUntilQuit(5000));
  EXPECT_EQ(record_.stops, 1);
  EXPECT_EQ(manager_->GetExitCode(), kExitQuitStepFailed);
}

// The registration after the download (URL protocol, launcher settings and
// databases) belongs to a run that goes on: one whose install stage cannot
// start is already ending.
TEST_F(StageMachineTest, RegistrationAfterTheDownloadOnlyWhileTheRunGoesOn) {
  const std::wstring protocolKey = L"Software\\Classes\\" + GetUrlProtocolNames(kFakeLauncherPath).protocol;
  for (bool installStarts : {true, false}) {
    SCOPED_TRACE(installStarts ? "install stage starts" : "install stage cannot start");
    SHDeleteKeyW(HKEY_CURRENT_USER, protocolKey.c_str());
    StageRecord record;
    auto manager = NewManager(record);
    ASSERT_NE(manager, nullptr);
    manager->SetQuitDelayForTest(0);
    for (StageType type : kStageOrder) record.onRun[type] = {kSucceed};
    if (!installStarts) record.failingInit = {STAGE_INSTALL_GAME};

    manager->StartSelectDir();
    ASSERT_TRUE(PumpUntilQuit(5000));

    ScopedKey key;
    const bool registered =
        RegOpenKeyExW(HKEY_CURRENT_USER, protocolKey.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
    EXPECT_EQ(registered, installStarts);
    EXPECT_EQ(manager->GetExitCode(), installStarts ? 0 : kExitStageStartFailed);
    manager->UnInit();
  }
  SHDeleteKeyW(HKEY_CURRENT_USER, protocolKey.c_str());
}

// Watches, from its own thread, for a system message box of this process:
// when one shows, it notes whether the box and its text are visible and what
// the text says, then answers OK, as a player would.
class MessageBoxWatcher {
 public:
  MessageBoxWatcher() : m_thread([this] { Watch(); }) {}
  ~MessageBoxWatcher() {
    m_stop = true;
    m_thread.join();
  }
  bool seen() const { return m_seen; }
  const std::wstring& text() const { return m_text; }
  const std::wstring& title() const { return m_title; }

 private:
  static BOOL CALLBACK FindBox(HWND wnd, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    wchar_t name[16] = {};
    GetClassNameW(wnd, name, 16);
    if (process != GetCurrentProcessId() || std::wstring(name) != L"#32770" || !IsWindowVisible(wnd))
      return TRUE;
    *reinterpret_cast<HWND*>(found) = wnd;
    return FALSE;
  }

  void Watch() {
    // Generous: only a box that never shows ends the watch this way.
    const DWORD end = GetTickCount() + 60000;
    while (!m_stop && static_cast<LONG>(end - GetTickCount()) > 0) {
      HWND box = nullptr;
      EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&box));
      if (!box) {
        Sleep(50);
        continue;
      }
      // The message box's text is its static control 0xFFFF.
      HWND text = GetDlgItem(box, 0xFFFF);
      if (text && IsWindowVisible(text)) {
        wchar_t buffer[512] = {};
        GetWindowTextW(text, buffer, 512);
        m_text = buffer;
        GetWindowTextW(box, buffer, 512);
        m_title = buffer;
        m_seen = true;
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return;
    }
  }

  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_seen{false};
  std::wstring m_text;
  std::wstring m_title;
  std::thread m_thread;
};

void ExpectToldThenEnded(MiniManager& manager, const wchar_t* key, int32_t code) {
  {
    MessageBoxWatcher box;
    manager.StartSelectDir();
    ASSERT_TRUE(PumpUntilQuit(60000));
    if (IsSilentInstall()) {
      EXPECT_FALSE(box.seen());
    } else {
      ASSERT_TRUE(box.seen()) << "the run ended without a word";
      EXPECT_NE(box.text().find(GetLanguageText(key)), std::wstring::npos) << Utf8FromWide(box.text());
    }
  }
  EXPECT_TRUE(manager.quit_started());
  EXPECT_EQ(manager.GetExitCode(), code);
}

// A handler of a stage message that throws leaves the stage machine in no
// known state: the run ends with its own code instead of waiting, half
// started, for a message that may never come. A windowed run first tells
// the player in a box; a silent run (its own entry, with "/S") has nobody.
TEST_F(StageMachineTest, HandlerThatThrowsEndsTheRun) {
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  record_.installPathThrows = true;
  // The box speaks the UI language, as every other message does.
  ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(
      "<Language><Text id=\"TIPS_INTERNAL_ERROR\" value=\"Interner Fehler, bitte neu starten\"/>"
      "<Text id=\"TXT_ERROR_TITLE\" value=\"Fehler\"/></Language>"));
  {
    MessageBoxWatcher box;
    manager_->StartSelectDir();
    ASSERT_TRUE(PumpUntilQuit(60000));
    if (IsSilentInstall()) {
      EXPECT_FALSE(box.seen());
    } else {
      ASSERT_TRUE(box.seen()) << "no visible message box";
      EXPECT_EQ(L"Interner Fehler, bitte neu starten", box.text());
      EXPECT_EQ(L"Fehler", box.title());
    }
  }
  DuiLib::CLanguageTable::Clear();
  EXPECT_TRUE(manager_->quit_started());
  EXPECT_EQ(manager_->GetExitCode(), kExitStageHandlerFailed);
  EXPECT_EQ(record_.started, std::vector<StageType>{STAGE_SELECT_DIR}) << "nothing after the failure";
}

TEST_F(StageMachineTest, CloseRequestAsksFirstOnlyWhileDownloadingWithAWindow) {
  // Without a main window there is nobody to ask: a close while
  // downloading goes straight to the user exit.
  record_.onRun[STAGE_SELECT_DIR] = {kSucceed};
  manager_->StartSelectDir();
  PumpPending();
  TestAccess(*manager_).need_close_notify() = true;
  manager_->RequestClose();
  EXPECT_TRUE(manager_->quit_started());
  ASSERT_TRUE(PumpUntilQuit(5000));
}

}  // namespace
