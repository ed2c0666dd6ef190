// The completed stage: starting the launcher through the process seam, the
// start-game button, the "launch_game" report and the autorun value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/mini_manager.h"
#include "app/stage_completed.h"
#include "app/ui_seams.h"
#include "bus/control_base.h"
#include "bus/report_messages.h"
#include "common/cmdline.h"
#include "common/config_file.h"
#include "common/path_util.h"
#include "lib_src/duilib/UILanguage.h"
#include "tests/app/stage_machine_fakes.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

namespace {

// This must match the RegKeyName that WriteSettings puts in the settings, because ReadRunValue and
// the cleanup at the end look up this name under the current user's Run key.
constexpr wchar_t kRunValueName[] = L"MorvessaLauncherTest";

// Writes the settings file beside the executable. LaunchShouldSure 0 makes the completed stage
// start the launcher at once, and 1 makes it wait for the start button. The autorun entry names
// the Run value and the launcher path relative to the install folder, with an empty parameter.
void WriteSettings(int launchShouldSure) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>\n"
      "  <UISetting><LaunchShouldSure>" +
      std::to_string(launchShouldSure) +
      "</LaunchShouldSure></UISetting>\n"
      "  <AutoRun><RegKeyName>MorvessaLauncherTest</RegKeyName>"
      "<AutoRunPath>client_launcher.exe</AutoRunPath><AutoRunParam></AutoRunParam></AutoRun>\n"
      "</Quillrun>\n";
  ASSERT_TRUE(WriteConfigFileText(PathJoin(GetExeDir(), L"Quillrun.xml"), xml, true));
}

// One call through the start-process seam, copied into owned strings so the record outlives the
// SHELLEXECUTEINFOW it came from.
struct Launch {
  std::wstring file;
  std::wstring directory;  // empty: none given
  bool hadVerb;
  int show;
  // fMask as passed, so a test can check that SEE_MASK_NOCLOSEPROCESS was asked for.
  ULONG mask;
};

// Subscribes to data-report messages when it is built and copies each report into `reports` in the
// order it arrives.
struct ReportCatcher : control_base {
  ReportCatcher() {
    register_message_service<i_service_data_report>(
        [this](const std::shared_ptr<i_service_data_report>& report) { reports.push_back(*report); });
  }
  std::vector<i_service_data_report> reports;
};

// Returns true only when the value exists. `out` is assigned from the buffer either way, so
// callers look at the result first.
bool ReadRunValue(std::wstring& out) {
  HKEY key = nullptr;
  // RegOpenKeyExW returns 0 (ERROR_SUCCESS) on success, so any nonzero result means there is no
  // key to read.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ,
                    &key))
    return false;
  wchar_t data[512] = {};
  // 1024 bytes minus one wchar_t: the zeroed last element stays a terminator even when the stored
  // string has none.
  DWORD bytes = sizeof(data) - sizeof(wchar_t);
  bool found =
      RegQueryValueExW(key, kRunValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) == 0;
  RegCloseKey(key);
  out = data;
  return found;
}

// The launcher file the fake stages name: the stage holds it while it starts
// it, so it must be there.
class FakeLauncherFile {
 public:
  // CreateDirectoryW fails on a folder that already exists, so the flags record only the folders
  // made here, and the destructor removes only those.
  FakeLauncherFile() {
    m_madeGames = CreateDirectoryW(L"C:\\Games", nullptr) != FALSE;
    m_madeFolder = CreateDirectoryW(L"C:\\Games\\Morvessa", nullptr) != FALSE;
    m_made = WriteConfigFileText(kFakeLauncherPath, "a stand-in", false);
  }
  // The file goes first, then the inner folder, then the outer one, because RemoveDirectoryW
  // removes only empty folders.
  ~FakeLauncherFile() {
    if (m_made) DeleteFileW(kFakeLauncherPath);
    if (m_madeFolder) RemoveDirectoryW(L"C:\\Games\\Morvessa");
    if (m_madeGames) RemoveDirectoryW(L"C:\\Games");
  }
  bool made() const { return m_made; }

 private:
  bool m_madeGames = false;
  bool m_madeFolder = false;
  bool m_made = false;
};

class StageCompletedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(launcherFile_.made()) << "the fake launcher file";
    // Every call is recorded before its outcome is chosen, so failed starts show up in launches_
    // too. Without a code, hInstApp is null and the last error 0. With launchError_, the last
    // error carries that code. Otherwise hInstApp is 42, above the ShellExecute failure range of
    // 32 and below.
    SetStartProcessExHandlerForTest([this](SHELLEXECUTEINFOW* info) -> BOOL {
      launches_.push_back({info->lpFile ? info->lpFile : L"", info->lpDirectory ? info->lpDirectory : L"",
                           info->lpVerb != nullptr, info->nShow, info->fMask});
      if (launchFailsWithoutCode_) {
        info->hInstApp = nullptr;
        SetLastError(0);
        return FALSE;
      }
      if (launchError_ != 0) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
        SetLastError(launchError_);
        return FALSE;
      }
      info->hInstApp = reinterpret_cast<HINSTANCE>(42);
      return TRUE;
    });
    // Records "caption|text" and the owner, then runs whileBoxOpen_ as if from inside the box's
    // own message loop, and closes the box with IDOK.
    SetMessageBoxHandlerForTest([this](HWND owner, const wchar_t* text, const wchar_t* caption, UINT) {
      boxes_.push_back(std::wstring(caption) + L"|" + text);
      boxOwners_.push_back(owner);
      if (whileBoxOpen_) whileBoxOpen_();
      return IDOK;
    });
    // The boxes' texts come from the language table.
    ASSERT_TRUE(DuiLib::CLanguageTable::LoadXml(
        "<Language><Text id=\"TIPS_LAUNCH_GAME_FAILED\" value=\"Start fehlgeschlagen {code} in {path}\"/>"
        "<Text id=\"TIPS_START_GAME_BY_HAND\" value=\"Von Hand starten {code} in {path}\"/></Language>"));
    // A manager with real program windows. Each stage before the completed one is a FakeStage that
    // answers its run as record_.onRun says.
    manager_ = std::make_shared<MiniManager>(MakeProgramWindows);
    ASSERT_TRUE(manager_->CreateWnd(false));
    // Each earlier stage posts success with code 0, so a started run always reaches the completed
    // stage.
    for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
      record_.onRun[type] = {{WM_STAGE_SUCCEEDED, 0}};
    manager_->SetStageFactory([this](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
      if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(manager);
      return std::make_unique<FakeStage>(manager, type, record_);
    });
  }
  // The seams and the language table are reset so that later tests see the real process start,
  // real message boxes and no leftover texts.
  void TearDown() override {
    manager_->UnInit();
    SetStartProcessExHandlerForTest(nullptr);
    SetMessageBoxHandlerForTest(nullptr);
    DuiLib::CLanguageTable::Clear();
  }

  // Built before SetUp runs, so the launcher file exists by the time SetUp checks made(); as the
  // first member it is destroyed last.
  FakeLauncherFile launcherFile_;
  StageRecord record_;
  std::shared_ptr<MiniManager> manager_;
  std::vector<Launch> launches_;
  std::vector<std::wstring> boxes_;
  std::vector<HWND> boxOwners_;
  // What the player does while a box is open.
  std::function<void()> whileBoxOpen_;
  // Nonzero makes each start fail with this code as the thread's last error.
  DWORD launchError_ = 0;
  // Checked before launchError_ in the handler, so when it is set the start fails with no code at
  // all.
  bool launchFailsWithoutCode_ = false;
  ReportCatcher catcher_;
};

TEST_F(StageCompletedTest, StartsTheLauncherAtOnceAndTheRunEndsWithZero) {
  WriteSettings(0);
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].file, kFakeLauncherPath);
  EXPECT_EQ(launches_[0].directory, L"") << "the first start gives no folder";
  EXPECT_FALSE(launches_[0].hadVerb);
  EXPECT_EQ(launches_[0].show, SW_SHOW);
  EXPECT_EQ(launches_[0].mask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
  EXPECT_EQ(manager_->GetExitCode(), 0);
  EXPECT_TRUE(boxes_.empty());
}

// PumpPending handles only the messages already queued, so the run is left waiting at the
// completed stage instead of being pumped to its end.
TEST_F(StageCompletedTest, WaitsForTheStartButtonWhenTheLaunchMustBeConfirmed) {
  WriteSettings(1);
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_TRUE(launches_.empty());
  ASSERT_NE(manager_->current_stage(), nullptr);
  EXPECT_EQ(manager_->current_stage()->GetStageType(), STAGE_COMPLETED);

  manager_->OnClickStartGameBtn();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].directory, L"C:\\Games\\Morvessa") << "started in its own folder";
  EXPECT_EQ(manager_->GetExitCode(), 0);
  ASSERT_EQ(catcher_.reports.size(), 1u);
  EXPECT_EQ(catcher_.reports[0].action, "launch_game");
  EXPECT_EQ(catcher_.reports[0].ext_content, "{\"error_code\":0}\n");
}

// The first start fails with 5 and the exit code becomes 5. The button's second start fails with
// 193 (ERROR_BAD_EXE_FORMAT), and that code replaces 5 in the report, in the box and in the run's
// exit code.
TEST_F(StageCompletedTest, FailedStartGivesItsErrorCodeAndARestartFailureTellsTheUser) {
  WriteSettings(0);
  launchError_ = ERROR_ACCESS_DENIED;
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_ACCESS_DENIED));
  ASSERT_NE(manager_->current_stage(), nullptr) << "the completed stage stays for the start button";

  launchError_ = ERROR_BAD_EXE_FORMAT;
  manager_->OnClickStartGameBtn();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_EQ(catcher_.reports.size(), 1u);
  EXPECT_EQ(catcher_.reports[0].ext_content, "{\"error_code\":193}\n");
  ASSERT_EQ(boxes_.size(), 1u);
  // The box names the launch's own error, whatever the report did to the
  // thread's last error since.
  EXPECT_EQ(boxes_[0].rfind(L"error|", 0), 0u);
  EXPECT_NE(boxes_[0].find(L"193"), std::wstring::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find(L"C:\\Games\\Morvessa"), std::wstring::npos);
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_BAD_EXE_FORMAT))
      << "the run ends with the failed start's own code";
}

// The launcher is held from its check until its start has returned: one
// that is gone (or that cannot be held unchanged) is not started at all,
// and the start fails with the check's error.
TEST_F(StageCompletedTest, ALauncherThatCannotBeHeldIsNotStarted) {
  WriteSettings(0);
  // With the file gone, the check fails with ERROR_FILE_NOT_FOUND (2) and the seam is never
  // called.
  ASSERT_TRUE(DeleteFileW(kFakeLauncherPath));
  manager_->StartSelectDir();
  PumpPending();
  EXPECT_TRUE(launches_.empty()) << "started without its check";
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
}

// The boxes after a failed start speak the UI language: each text comes
// from the language table with the error code and the install folder.
TEST_F(StageCompletedTest, FailureBoxesTakeTheirTextsFromTheLanguageTable) {
  struct Case {
    const char* when;
    int launchShouldSure;
    bool restart;
    const wchar_t* begins;
    const wchar_t* ends;  // the box without a main window names the thread's last error between
  };
  // In the first two rows {code} is the launch's own 5, so the prefix holds the whole text and an
  // empty `ends` matches any suffix. In the third row the code is the thread's last error, so only
  // the text on either side of it is checked.
  const Case cases[] = {
      {"the start fails", 0, false, L"error|Start fehlgeschlagen 5 in C:\\Games\\Morvessa", L""},
      {"the restart fails", 0, true, L"error|Start fehlgeschlagen 5 in C:\\Games\\Morvessa", L""},
      {"no window to confirm the start in", 1, false, L"error|Von Hand starten ", L" in C:\\Games\\Morvessa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    WriteSettings(c.launchShouldSure);
    launchError_ = ERROR_ACCESS_DENIED;
    boxes_.clear();
    // A default ProgramWindowsFactory makes no main window, which is why the confirmed launch of
    // the third row turns into the start-by-hand box.
    auto windowless = std::make_shared<MiniManager>(ProgramWindowsFactory());
    ASSERT_TRUE(windowless->CreateWnd(false));
    {
      StageCompleted stage(windowless.get());
      StageInputs inputs;
      inputs.install_path = L"C:\\Games\\Morvessa";
      inputs.launcher_exe_path = kFakeLauncherPath;
      stage.SetInputs(inputs);
      ASSERT_TRUE(stage.Init());
      if (c.restart) {
        stage.RestartGame();
      } else {
        stage.run();
      }
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind(c.begins, 0), 0u) << boxes_[0];
    const std::wstring ends = c.ends;
    // Guards the substr below against a text shorter than the expected ending.
    ASSERT_GE(boxes_[0].size(), ends.size());
    EXPECT_EQ(boxes_[0].substr(boxes_[0].size() - ends.size()), ends) << boxes_[0];
    // The quit the box caused must be pumped here, or it would end the next case's run.
    ASSERT_TRUE(PumpUntilQuit(5000)) << "the box ends the run";
    windowless->UnInit();
  }
}

// A completed stage that tells when it is freed.
class WatchedCompleted : public StageCompleted {
 public:
  // `freed` is a reference to a flag on the test's stack, which must outlive the stage.
  WatchedCompleted(MiniManager* manager, bool& freed) : StageCompleted(manager), m_freed(freed) {}
  ~WatchedCompleted() override { m_freed = true; }

 private:
  bool& m_freed;
};

// The retry button clicked while the failure box of a start is open (its
// nested message loop runs) must not free the stage whose call shows the
// box; the restart waits, and the quit that follows the box drops it.
TEST_F(StageCompletedTest, RetryClickedWhileTheFailureBoxIsOpenWaitsForTheBox) {
  WriteSettings(0);
  bool freed = false;
  // Replaces the SetUp factory, so only the completed stage is watched; every stage type started
  // is also logged in record_.started.
  manager_->SetStageFactory([&](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
    record_.started.push_back(type);
    if (type == STAGE_COMPLETED) return std::make_unique<WatchedCompleted>(manager, freed);
    return std::make_unique<FakeStage>(manager, type, record_);
  });
  launchError_ = ERROR_ACCESS_DENIED;
  manager_->StartSelectDir();
  PumpPending();
  StageBase* completed = manager_->current_stage();
  ASSERT_NE(completed, nullptr);
  ASSERT_EQ(completed->GetStageType(), STAGE_COMPLETED);

  bool aliveAfterRetry = false;
  // This runs inside the box, which is inside OnClickStartGameBtn. It clicks restart, pumps as the
  // box loop would, and then checks that the same stage object is still current and still alive.
  whileBoxOpen_ = [&] {
    manager_->OnClickRestartBtn();
    PumpPending();  // the box's own message loop
    aliveAfterRetry = !freed && manager_->current_stage() == completed;
  };
  launchError_ = ERROR_BAD_EXE_FORMAT;
  manager_->OnClickStartGameBtn();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxOwners_[0], manager_->GetMainWindowHandle()) << "the box belongs to the main window";
  EXPECT_TRUE(aliveAfterRetry) << "the stage was replaced inside its own call";
  EXPECT_FALSE(freed);
  ASSERT_TRUE(PumpUntilQuit(5000));
  // The restart asked for while the box was open never begins a new run once the quit follows the
  // box.
  EXPECT_EQ(record_.runs[STAGE_SELECT_DIR], 1) << "nothing starts after the quit";
  EXPECT_EQ(manager_->GetExitCode(), static_cast<int32_t>(ERROR_BAD_EXE_FORMAT));
}

// How a run ends, for each outcome, in the windowed run (the player closes
// the failure view) and, through the silent entry, with "/S".
TEST_F(StageCompletedTest, ExitCodeOfEachOutcome) {
  struct Case {
    const char* outcome;
    StageType failing;  // STAGE_NONE: the stages before the completed one succeed
    WPARAM stageCode;
    int launchShouldSure;
    DWORD launchError;
    bool launchWithoutCode;
    int32_t exitCode;
  };
  // A failing stage's code becomes the exit code, and a code of 0 maps to its own constant. A
  // launch failure gives its error, or kExitLaunchFailedWithoutCode when it has none.
  const Case cases[] = {
      {"complete run", STAGE_NONE, 0, 0, 0, false, 0},
      {"download fails", STAGE_DOWNLOAD_FILE, 30003, 0, 0, false, 30003},
      {"download fails with error 0", STAGE_DOWNLOAD_FILE, 0, 0, 0, false, kExitDownloadFailedWithoutCode},
      {"install fails", STAGE_INSTALL_GAME, 7200101, 0, 0, false, 7200101},
      {"launch fails", STAGE_NONE, 0, 0, ERROR_ACCESS_DENIED, false, ERROR_ACCESS_DENIED},
      {"launch fails without a code", STAGE_NONE, 0, 0, 0, true, kExitLaunchFailedWithoutCode},
      {"confirmed launch fails", STAGE_NONE, 0, 1, ERROR_BAD_EXE_FORMAT, false, ERROR_BAD_EXE_FORMAT},
      {"confirmed launch fails without a code", STAGE_NONE, 0, 1, 0, true, kExitLaunchFailedWithoutCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    WriteSettings(c.launchShouldSure);
    launchError_ = c.launchError;
    launchFailsWithoutCode_ = c.launchWithoutCode;
    // Each case gets a fresh record and manager. The factory holds `record` by reference, so the
    // manager is uninitialised inside the same loop body.
    StageRecord record;
    for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
      record.onRun[type] = {{WM_STAGE_SUCCEEDED, 0}};
    if (c.failing != STAGE_NONE) record.onRun[c.failing] = {{WM_STAGE_FAILED, c.stageCode}};
    auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
    ASSERT_TRUE(manager->CreateWnd(false));
    manager->SetStageFactory([&record](StageType type, MiniManager* owner) -> std::unique_ptr<StageBase> {
      if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(owner);
      return std::make_unique<FakeStage>(owner, type, record);
    });
    manager->StartSelectDir();
    PumpPending();
    // A silent run with "/S" has no player: it ends by itself after the stages.
    if (!IsSilentInstall()) {
      // The player starts the game from the button, or closes the failure view.
      if (c.launchShouldSure && c.failing == STAGE_NONE) manager->OnClickStartGameBtn();
      // Closing is asked for only when the run has not begun quitting on its own, as after a
      // failure view that stays open.
      if (!manager->quit_started()) manager->RequestClose();
    }
    ASSERT_TRUE(PumpUntilQuit(5000));
    EXPECT_EQ(manager->GetExitCode(), c.exitCode);
    manager->UnInit();
  }
}

// The first run, with autorun off, must leave no value. A second manager with its own record and
// autorun on must then write one.
TEST_F(StageCompletedTest, AutoRunValueIsWrittenOnlyWhenAsked) {
  WriteSettings(0);
  std::wstring data;
  manager_->SetGameAutoRun(false);
  manager_->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  EXPECT_FALSE(ReadRunValue(data));

  auto second = std::make_shared<MiniManager>(MakeProgramWindows);
  ASSERT_TRUE(second->CreateWnd(false));
  StageRecord record;
  for (StageType type : {STAGE_SELECT_DIR, STAGE_DOWNLOAD_FILE, STAGE_INSTALL_GAME})
    record.onRun[type] = {{WM_STAGE_SUCCEEDED, 0}};
  second->SetStageFactory([&record](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
    if (type == STAGE_COMPLETED) return std::make_unique<StageCompleted>(manager);
    return std::make_unique<FakeStage>(manager, type, record);
  });
  second->SetGameAutoRun(true);
  second->StartSelectDir();
  ASSERT_TRUE(PumpUntilQuit(5000));
  ASSERT_TRUE(ReadRunValue(data));
  // The path quoted; the parameter is empty, the space before it stays.
  EXPECT_EQ(data, L"\"C:\\Games\\Morvessa\\client_launcher.exe\" ");
  // The Run value is deleted so that no later run or test finds it left behind.
  second->UnInit();
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_WRITE, &key);
  RegDeleteValueW(key, kRunValueName);
  RegCloseKey(key);
}

}  // namespace
