// The download stage driving the stand-in engine against the loopback
// repository server: success, retries, exhausted retries, a crash, results
// of a replaced session, stop, the loading failures, the report figures
// across retries, and messages the stage did not post.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_codes.h"
#include "app/session_params.h"
#include "app/mini_manager.h"
#include "app/failure_texts.h"
#include "app/stage_download_file.h"
#include "app/stage_install_game.h"
#include "app/vorn_wnd_msg_processor.h"
#include "app/stage_select_dir.h"
#include "common/json_text.h"
#include "common/text_convert.h"
#include "tests/app/app_test_support.h"
#include "tests/app/freed_records.h"
#include "tests/app/recording_main_view.h"
#include "tests/app/stage_test_support.h"
#include "tests/support/test_support.h"
#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

namespace {

std::wstring EngineFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe = path;
  return exe.substr(0, exe.rfind(L'.')) + L"_pebrix";
}

std::wstring PlanPath() { return EngineFolder() + L"\\standin_plan.txt"; }

std::string ServerPort() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring portFile = path;
  portFile = portFile.substr(0, portFile.rfind(L'.')) + L"_server.port";
  std::string port;
  ReadBytes(portFile, port);
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  return port;
}

Json::Value Ext(const i_service_data_report& report) {
  Json::Value value;
  json_parse_text(report.ext_content.c_str(), value);
  return value;
}

class StageDownloadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = ServerPort();
    ASSERT_FALSE(port_.empty()) << "no server port file";
    DeleteFileW(PlanPath().c_str());
    DeleteFileW((ExeDir() + L"\\error_code.json").c_str());
    dir_ = scratch_.Join(L"game");
  }

  void TearDown() override {
    if (stage_) stage_->UnInit();
    stage_.reset();
    DeleteFileW(PlanPath().c_str());
    DeleteFileW(ScriptPath().c_str());
  }

  static std::wstring ScriptPath() { return ExeDir() + L"\\install_script.dat"; }

  // Settings beside the executable, then a stage with the download folder.
  void WriteSettings(const std::string& repo, int retries, const std::string& extra = std::string()) {
    const std::string settings = "<Pebrix><RepoUri>http://127.0.0.1:" + port_ + "/repo/" + repo +
                                 "</RepoUri><RetryTimes>" + std::to_string(retries) +
                                 "</RetryTimes></Pebrix>" + extra;
    ASSERT_TRUE(testsupport::WriteTextFile(
        ExeDir() + L"\\Quillrun.xml", "<?xml version=\"1.0\"?>\n<Quillrun>" + settings + "</Quillrun>\n"));
  }

  void MakeStage(const std::string& repo, int retries, const std::string& extra = std::string(),
                 const std::wstring& engineFolder = EngineFolder()) {
    WriteSettings(repo, retries, extra);
    controller_.reset(new TestController(windows_));
    stage_.reset(new StageDownloadFile(&controller_->manager(), engineFolder));
    stage_->SetRetryPauseForTest(1);
    StageInputs inputs;
    inputs.install_path = dir_;
    stage_->SetInputs(inputs);
    ASSERT_TRUE(stage_->Init());
  }

  StageMessageRecorder& recorder() { return controller_->recorder(); }

  // The end of the stage: success or final failure reaches the controller.
  bool WaitForEnd(DWORD timeoutMs = 60000) {
    return PumpUntil(
        [&] { return recorder().Count(WM_STAGE_SUCCEEDED) + recorder().Count(WM_STAGE_FAILED) > 0; },
        timeoutMs);
  }

  // Acts as the controller does on a retry message.
  void RetryOnRequest(std::function<void()> beforeRetry = nullptr) {
    recorder().on_message = [this, beforeRetry](const StageMessage& m) {
      if (m.msg != WM_DOWNLOAD_RETRY) return;
      if (beforeRetry) beforeRetry();
      stage_->RetryDownload();
    };
  }

  testsupport::ScratchDir scratch_;
  std::wstring dir_;
  std::string port_;
  ReportRecorder reports_;
  ProgramWindowsFactory windows_ = MakeProgramWindows;
  std::unique_ptr<TestController> controller_;
  std::unique_ptr<StageDownloadFile> stage_;
};

TEST_F(StageDownloadFileTest, DownloadsAndTellsTheController) {
  MakeStage("good", 3);
  stage_->run();
  ASSERT_GT(stage_->session_id(), 0);
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
  EXPECT_EQ(0u, recorder().Count(WM_STAGE_FAILED));
  EXPECT_EQ(0u, recorder().Count(WM_DOWNLOAD_RETRY));
  EXPECT_EQ(kUiFinished, stage_->ui_state());
  EXPECT_EQ(dir_ + L"\\launcher.exe", stage_->GetGameExePath());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir_ + L"\\launcher.exe").c_str()));
  EXPECT_NEAR(90.0, stage_->display_percent(), 1e-9);

  const auto starts = reports_.WithAction("start_download");
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("{\"finished_size\":0,\"progress\":0.0,\"speed\":0.0}\n", starts[0].ext_content);
  const auto ends = reports_.WithAction("end_download");
  ASSERT_EQ(1u, ends.size());
  ASSERT_EQ(13u, ends[0].int_list.size());
  EXPECT_EQ(0, ends[0].int_list[2]) << "result";
  EXPECT_EQ(100, ends[0].int_list[11]) << "the finished session's own percent";
  EXPECT_EQ("1.2.3.4", Ext(ends[0])["target_version"].asString());
  EXPECT_TRUE(reports_.WithAction("download_failed").empty());
}

TEST_F(StageDownloadFileTest, FailureRetriesThenSucceeds) {
  ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), "fail_at_percent=0\nfail_error_code=77\n"));
  MakeStage("good", 3);
  int retries = 0;
  RetryOnRequest([&] {
    if (++retries == 2) DeleteFileW(PlanPath().c_str());  // the third session succeeds
  });
  stage_->run();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(2u, recorder().Count(WM_DOWNLOAD_RETRY));
  EXPECT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
  EXPECT_EQ(1, stage_->retries_left());
  for (const StageMessage& m : recorder().messages) {
    if (m.msg != WM_DOWNLOAD_RETRY) continue;
    EXPECT_EQ(77u, m.wParam);
    EXPECT_EQ(kSessionStepDownloading, m.lParam);
  }
  EXPECT_EQ(3u, reports_.WithAction("start_download").size());
  // The failed sessions' figures carry their own result.
  const auto ends = reports_.WithAction("end_download");
  ASSERT_EQ(3u, ends.size());
  EXPECT_EQ(77, ends[0].int_list[3]);
  EXPECT_EQ(0, ends[2].int_list[3]);
}

TEST_F(StageDownloadFileTest, RetriesExhaustedFailTheStage) {
  ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), "fail_at_percent=0\nfail_error_code=77\n"));
  ASSERT_TRUE(testsupport::WriteTextFile(
      ExeDir() + L"\\error_code.json",
      "{\"en_US\":{\"77\":\"Disk trouble\"},\"zh_CN\":{\"77\":\"Disk trouble\"}}"));
  MakeStage("good", 1);
  RetryOnRequest();
  stage_->run();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(1u, recorder().Count(WM_DOWNLOAD_RETRY));
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
  const StageMessage& failed = recorder().messages.back();
  EXPECT_EQ(WM_STAGE_FAILED, failed.msg);
  EXPECT_EQ(77u, failed.wParam);
  EXPECT_EQ(kSessionStepDownloading, failed.lParam);
  EXPECT_EQ(0, stage_->retries_left());
  EXPECT_EQ(kUiIdle, stage_->ui_state());
  const auto failures = reports_.WithAction("download_failed");
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ("Disk trouble(77, 2).", Ext(failures[0])["error_msg"].asString());
}

TEST_F(StageDownloadFileTest, CrashOfTheSessionFailsIt) {
  MakeStage("crash30", 0);
  stage_->run();
  const int32_t session = stage_->session_id();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
  EXPECT_EQ(static_cast<WPARAM>(ERR_ENGINE_CRASHED), recorder().messages.back().wParam);
  EXPECT_EQ(session, recorder().messages.back().lParam);
  const auto ends = reports_.WithAction("end_download");
  ASSERT_EQ(1u, ends.size());
  ASSERT_EQ(13u, ends[0].int_list.size());
  EXPECT_EQ(7830009, ends[0].int_list[3]);
  EXPECT_EQ("", ends[0].ext_content);
  const auto failures = reports_.WithAction("download_failed");
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ(Utf8FromWide(ComponentFailureText(ComponentFailure::kCrash)),
            Ext(failures[0])["error_msg"].asString());
}

TEST_F(StageDownloadFileTest, ResultsOfAReplacedSessionAreIgnored) {
  MakeStage("slow", 3);
  stage_->run();
  const int32_t first = stage_->session_id();
  ASSERT_GT(first, 0);
  PVPebrix::SessionEvent& firstSink = stage_->SinkForTest();
  PumpFor(300);
  stage_->RetryDownload();  // as after a failure: a new session replaces the first
  ASSERT_NE(first, stage_->session_id());

  // Late calls of the first session's sink: a failure, a success and a crash.
  SessionResult failure{};
  failure.result = 2;
  failure.error_code = 99;
  failure.step = kSessionStepDownloading;
  firstSink.OnSessionResult(&failure);
  SessionResult success{};
  success.step = kSessionStepInstalling;
  firstSink.OnSessionResult(&success);
  firstSink.OnSessionCrash(first);
  // An engine may reuse the id: the old session's crash then carries the
  // current id, and only its generation tells it apart.
  firstSink.OnSessionCrash(stage_->session_id());
  PumpFor(500);
  EXPECT_TRUE(recorder().messages.empty());
  EXPECT_EQ(3, stage_->retries_left());

  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
  EXPECT_EQ(2u, reports_.WithAction("start_download").size());
}

// Messages under the stage's ids posted by someone else, as any program of
// the same user can post them mid-download: they carry no record and name
// no session, so nothing happens and the download goes on to its end.
TEST_F(StageDownloadFileTest, MessagesTheStageDidNotPostChangeNothing) {
  MakeStage("slow", 3);
  stage_->run();
  ASSERT_TRUE(PumpUntil([&] { return stage_->ui_state() == kUiDownloading; }, 20000));
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Case cases[] = {
      {0x464, 0x41414141, 0},                        // progress with a bogus record
      {0x465, 0x41414141, kSessionStepDownloading},  // failed with a bogus record
      {0x466, 0x41414141, kSessionStepInstalling},   // succeeded with a bogus record
      {0x467, 1, stage_->session_id()},              // the current session's crash
      {0x468, ERR_CREATE_SESSION_FAILED, 0},
      {0x469, ERR_ENGINE_LOAD_FAILED, 0},
      {WM_SESSION_EVENTS, 0x41414141, 0x41414141},  // a wake-up with parameters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    ASSERT_TRUE(PostMessageW(stage_->GetWnd(), c.msg, c.wParam, c.lParam));
    PumpFor(100);
    EXPECT_TRUE(recorder().messages.empty());
    EXPECT_EQ(3, stage_->retries_left());
    EXPECT_NE(kUiFinished, stage_->ui_state());
  }
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
  EXPECT_EQ(1u, reports_.WithAction("start_download").size());
  EXPECT_TRUE(reports_.WithAction("download_failed").empty());
}

// A burst of progress from the engine waits as one record, the latest: the
// window is not flooded, and the panel shows where the burst ended.
TEST_F(StageDownloadFileTest, ProgressBurstWaitsAsItsLatestRecord) {
  MakeStage("good", 0);
  PVPebrix::SessionEvent& sink = stage_->SinkForTest();
  constexpr int kRecords = 100000;
  std::thread engine([&sink] {
    SessionProgress record{};
    record.step = kSessionStepDownloading;
    record.total_size = kRecords;
    for (int i = 1; i <= kRecords; ++i) {
      record.finished_size = static_cast<uint64_t>(i);
      record.progress = 100.0 * i / kRecords;
      sink.OnSessionProgress(&record);
    }
  });
  engine.join();
  EXPECT_EQ(1u, stage_->events_waiting(EngineEvent::kProgress));
  ASSERT_TRUE(PumpUntil([&] { return stage_->events_waiting(EngineEvent::kProgress) == 0; }, 10000));
  EXPECT_EQ(kUiDownloading, stage_->ui_state());
  EXPECT_NEAR(88.0, stage_->display_percent(), 1e-9);
}

// A session ends once: whatever the engine says of it after its failure,
// its success or its crash is logged and dropped. A crash after a failure
// spends no second retry; one after the success reports no failed download.
TEST_F(StageDownloadFileTest, OutcomeOfASessionIsTakenOnce) {
  enum Outcome { kFailure, kSuccess, kCrash };
  struct Case {
    const char* what;
    Outcome first;
    Outcome second;
    int retries;
    int retriesLeft;
    size_t failedReports;
  };
  const Case cases[] = {
      {"failure, then crash", kFailure, kCrash, 3, 2, 0},
      {"failure, then failure", kFailure, kFailure, 3, 2, 0},
      {"crash, then failure", kCrash, kFailure, 3, 2, 0},
      {"success, then crash", kSuccess, kCrash, 0, 0, 0},
      {"success, then failure", kSuccess, kFailure, 0, 0, 0},
      {"failure without retries, then crash", kFailure, kCrash, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (stage_) stage_->UnInit();
    stage_.reset();
    MakeStage("good", c.retries);
    const size_t failedBefore = reports_.WithAction("download_failed").size();
    PVPebrix::SessionEvent& sink = stage_->SinkForTest();
    for (Outcome outcome : {c.first, c.second}) {
      SessionResult result{};
      if (outcome == kFailure) {
        result.result = 2;
        result.error_code = 77;
        result.step = kSessionStepDownloading;
      }
      if (outcome == kSuccess) result.step = kSessionStepInstalling;
      if (outcome == kCrash) {
        sink.OnSessionCrash(stage_->session_id());
      } else {
        sink.OnSessionResult(&result);
      }
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
          return stage_->events_waiting(EngineEvent::kResult) + stage_->events_waiting(EngineEvent::kCrash) ==
                     0 &&
                 !recorder().messages.empty();
        },
        10000));
    EXPECT_EQ(c.retriesLeft, stage_->retries_left());
    EXPECT_EQ(c.failedReports, reports_.WithAction("download_failed").size() - failedBefore);
    EXPECT_EQ(1u, recorder().messages.size() + TestAccess(controller_->manager()).stage_reports().size());
    if (c.first == kSuccess) {
      EXPECT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
    }
  }
}

// Without the timer of its event rounds, an event whose wake-up the window
// refused would wait for good: the stage does not start.
TEST_F(StageDownloadFileTest, StageWhoseEventTimerCannotBeSetDoesNotStart) {
  WriteSettings("good", 0);
  controller_.reset(new TestController(windows_));
  stage_.reset(new StageDownloadFile(&controller_->manager(), EngineFolder()));
  stage_->RefuseTimerForTest(true);
  EXPECT_FALSE(stage_->Init());
  EXPECT_EQ(nullptr, stage_->GetWnd()) << "its window stays";
  stage_.reset();
}

// An engine result whose wake-up the stage's window refuses (its message
// queue is full) still arrives, and the stage still tells the controller.
TEST_F(StageDownloadFileTest, EventsArriveWhenTheirWakeUpIsRefused) {
  MakeStage("good", 0);
  stage_->RefuseWakeForTest(true);
  SessionResult failure{};
  failure.result = 2;
  failure.error_code = 77;
  failure.step = kSessionStepDownloading;
  stage_->SinkForTest().OnSessionResult(&failure);
  ASSERT_TRUE(WaitForEnd(60000));
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
  EXPECT_EQ(77u, recorder().messages.back().wParam);
}

// The reports after a retry carry how far the download had got: the last
// progress record of the first session stays the run's figures when the
// second session sends none, or is never created.
TEST_F(StageDownloadFileTest, ReportFiguresStayAcrossARetry) {
  struct Case {
    const char* what;
    const char* secondPlan;  // the plan file the retry's session is created with
    bool secondStarts;
  };
  const Case cases[] = {
      {"the second session fails before any progress", "fail_at_start=78\n", true},
      {"the second session is never created", "create_session=0\n", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_ = scratch_.Join(L"game" + std::to_wstring(++index));
    const size_t before = reports_.reports().size();
    const auto since = [&](const std::string& action) {
      std::vector<i_service_data_report> found;
      const std::vector<i_service_data_report> all = reports_.reports();
      for (size_t i = before; i < all.size(); ++i) {
        if (all[i].action == action) found.push_back(all[i]);
      }
      return found;
    };
    // Every chunk of the first session is reported before its failure at 5 %.
    ASSERT_TRUE(testsupport::WriteTextFile(
        PlanPath(), "fail_at_percent=5\nfail_error_code=77\nprogress_interval_ms=0\n"));
    MakeStage("slow", 1);
    RetryOnRequest([&] { ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), c.secondPlan)); });
    stage_->run();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));

    const auto starts = since("start_download");
    ASSERT_EQ(c.secondStarts ? 2u : 1u, starts.size());
    EXPECT_EQ(0u, Ext(starts[0])["finished_size"].asUInt64());
    const auto failures = since("download_failed");
    ASSERT_EQ(1u, failures.size());
    const Json::Value failed = Ext(failures[0]);
    EXPECT_GT(failed["finished_size"].asUInt64(), 0u) << "how far the first session got";
    EXPECT_GE(failed["progress"].asDouble(), 5.0);
    if (c.secondStarts) {
      const Json::Value restart = Ext(starts[1]);
      for (const char* figure : {"finished_size", "progress", "speed"})
        EXPECT_EQ(restart[figure], failed[figure]);
    }
    stage_->StopDownload();
    const auto cancels = since("cancel_download");
    ASSERT_EQ(1u, cancels.size());
    const Json::Value cancel = Ext(cancels[0]);
    for (const char* figure : {"finished_size", "progress", "speed"})
      EXPECT_EQ(cancel[figure], failed[figure]);
    stage_->UnInit();
    stage_.reset();
  }
}

// The sink of a session a retry replaced is kept until the engine is
// released: an engine that calls it late finds it there, and its call
// changes nothing.
TEST_F(StageDownloadFileTest, SinksOfEarlierSessionsStayUntilTheEngineIsReleased) {
  MakeStage("slow", 3);
  stage_->run();
  ASSERT_GT(stage_->session_id(), 0);
  PVPebrix::SessionEvent* first = &stage_->SinkForTest();
  FreeWatch watch;
  ASSERT_TRUE(watch.Watch(first));
  stage_->RetryDownload();
  ASSERT_NE(first, &stage_->SinkForTest());
  ASSERT_EQ(1u, watch.StillAllocated()) << "the replaced session's sink was freed";

  SessionResult late{};
  late.step = kSessionStepInstalling;
  first->OnSessionResult(&late);
  PumpFor(200);
  EXPECT_TRUE(recorder().messages.empty());

  stage_->UnInit();
  EXPECT_EQ(0u, watch.StillAllocated());
}

// A script the engine's field cannot hold whole is never cut: no session
// starts, and the stage fails with its own code at once. A retry would read
// the same files and refuse them again, so none is made, retries left or not.
TEST_F(StageDownloadFileTest, InstallScriptLongerThanTheEngineTakesFailsTheStage) {
  struct Case {
    const char* name;
    std::string script;
    std::string settings;
  } cases[] = {
      {"template too long", std::string(kInstallScriptMaxBytes + 1, 'x'), ""},
      {"finished script too long", std::string(kInstallScriptMaxBytes - 9, 'x') + "%company%",
       "<Product><CompanyName>Corvane Interactive</CompanyName></Product>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::WriteTextFile(ScriptPath(), c.script));
    const size_t failuresBefore = reports_.WithAction("download_failed").size();
    MakeStage("good", 3, c.settings);
    RetryOnRequest();
    stage_->run();
    EXPECT_EQ(0, stage_->session_id());
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_EQ(0u, recorder().Count(WM_DOWNLOAD_RETRY));
    EXPECT_EQ(3, stage_->retries_left());
    ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
    EXPECT_EQ(static_cast<WPARAM>(kExitInstallScriptTooLong), recorder().messages.back().wParam);
    EXPECT_TRUE(reports_.WithAction("start_download").empty());
    EXPECT_EQ(failuresBefore + 1, reports_.WithAction("download_failed").size());
    stage_->UnInit();
    stage_.reset();
  }
}

TEST_F(StageDownloadFileTest, InstallScriptThatJustFitsStartsTheSession) {
  ASSERT_TRUE(testsupport::WriteTextFile(ScriptPath(), std::string(kInstallScriptMaxBytes, 'x')));
  MakeStage("good", 0);
  stage_->run();
  EXPECT_GT(stage_->session_id(), 0);
  EXPECT_EQ(1u, reports_.WithAction("start_download").size());
}

TEST_F(StageDownloadFileTest, StopMidDownloadCancelsAndKeepsNoSession) {
  MakeStage("slow", 3);
  stage_->run();
  ASSERT_TRUE(PumpUntil([&] { return stage_->ui_state() == kUiDownloading; }, 20000));
  PumpFor(500);
  stage_->StopDownload();
  EXPECT_EQ(0, stage_->session_id());
  const auto cancels = reports_.WithAction("cancel_download");
  ASSERT_EQ(1u, cancels.size());
  EXPECT_GT(Ext(cancels[0])["finished_size"].asUInt64(), 0u);
  PumpFor(1000);
  EXPECT_TRUE(recorder().messages.empty()) << "nothing follows a stop";
}

// The engine's failure is queued when the player's cancel stops the
// download: the stop removes the folder this run made, and the queued
// failure neither retries nor makes the folder again.
TEST_F(StageDownloadFileTest, FailureQueuedBeforeTheStopStartsNoSecondSession) {
  ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), "fail_at_percent=0\nfail_error_code=77\n"));
  WriteSettings("good", 3);
  ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
  auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
  ASSERT_TRUE(manager->CreateWnd(false));
  manager->SetStageFactory([this](StageType type, MiniManager* owner) -> std::unique_ptr<StageBase> {
    if (type == STAGE_DOWNLOAD_FILE) return std::make_unique<StageDownloadFile>(owner, EngineFolder());
    return std::make_unique<PassingStage>(owner, type, dir_);
  });
  manager->StartSelectDir();
  ASSERT_TRUE(PumpUntil(
      [&] {
        return manager->current_stage() && manager->current_stage()->GetStageType() == STAGE_DOWNLOAD_FILE;
      },
      5000));
  StageDownloadFile* stage = static_cast<StageDownloadFile*>(manager->current_stage());
  // Nothing is dispatched until the failure waits in the queue.
  const DWORD start = GetTickCount();
  while (stage->events_waiting(EngineEvent::kResult) == 0) {
    ASSERT_LT(GetTickCount() - start, 30000u) << "the engine reported no failure";
    Sleep(20);
  }

  manager->RecordInstallDir(dir_, true);  // as the folder stage does for a folder it made
  manager->Quit();
  ASSERT_TRUE(PumpUntilQuit(10000));
  PumpFor(500);

  EXPECT_EQ(1u, reports_.WithAction("start_download").size()) << "no second session";
  EXPECT_EQ(1u, reports_.WithAction("cancel_download").size());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir_.c_str())) << "the removed folder came back";
  manager->UnInit();
}

TEST_F(StageDownloadFileTest, StopWithoutSessionStillReportsCancel) {
  MakeStage("good", 3);
  stage_->StopDownload();
  EXPECT_EQ(1u, reports_.WithAction("cancel_download").size());
}

// Without the engine's library a new try would fail the same way: the
// failure is final at once, and says a new copy of the downloader helps.
TEST_F(StageDownloadFileTest, AMissingEngineLibraryIsNotRetried) {
  testsupport::ScratchDir empty;
  MakeStage("good", 3, std::string(), empty.path());
  RetryOnRequest();
  ASSERT_TRUE(stage_->RetryCanMend());
  stage_->run();
  ASSERT_TRUE(WaitForEnd(10000));
  EXPECT_EQ(0u, recorder().Count(WM_DOWNLOAD_RETRY));
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
  EXPECT_EQ(static_cast<WPARAM>(ERR_ENGINE_LOAD_FAILED), recorder().messages.back().wParam);
  EXPECT_FALSE(stage_->RetryCanMend());
  const auto failures = reports_.WithAction("download_failed");
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ(Utf8FromWide(ComponentFailureText(ComponentFailure::kLoad)),
            Ext(failures[0])["error_msg"].asString());
  EXPECT_TRUE(reports_.WithAction("start_download").empty());
}

TEST_F(StageDownloadFileTest, RetriesAreBoundedAndWaitForTheirPause) {
  ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), "create_session=0\n"));
  MakeStage("good", 2147483647);
  EXPECT_EQ(kMaxDownloadRetries, stage_->retries_left());
  // A failure that repeats at once (no session) is retried only after the
  // pause; a stop drops the retry still waiting for it.
  stage_->SetRetryPauseForTest(600000);
  stage_->run();
  ASSERT_TRUE(PumpUntil([&] { return stage_->retries_left() == kMaxDownloadRetries - 1; }, 10000));
  PumpFor(100);
  EXPECT_EQ(0u, recorder().Count(WM_DOWNLOAD_RETRY));
  stage_->StopDownload();
  PumpFor(50);
  EXPECT_EQ(0u, recorder().Count(WM_DOWNLOAD_RETRY));
  EXPECT_EQ(0u, recorder().Count(WM_STAGE_FAILED));
}

TEST_F(StageDownloadFileTest, SessionCreationFailure) {
  ASSERT_TRUE(testsupport::WriteTextFile(PlanPath(), "create_session=0\n"));
  MakeStage("good", 0);
  stage_->run();
  ASSERT_TRUE(WaitForEnd(10000));
  ASSERT_EQ(1u, recorder().Count(WM_STAGE_FAILED));
  EXPECT_EQ(static_cast<WPARAM>(ERR_CREATE_SESSION_FAILED), recorder().messages.back().wParam);
  EXPECT_EQ(0, stage_->session_id());
}

TEST_F(StageDownloadFileTest, GameExePathFollowsIsLauncher) {
  dir_ = L"D:\\Games\\X";
  MakeStage("good", 0, "<GameParam><IsLauncher>0</IsLauncher></GameParam>");
  EXPECT_EQ(L"D:\\Games\\X\\launcher\\launcher.exe", stage_->GetGameExePath());
  TestAccess(controller_->manager()).exe_name() = "client.exe";
  EXPECT_EQ(L"D:\\Games\\X\\launcher\\client.exe", stage_->GetGameExePath());
}

// The pause and resume buttons act on the running session; before it they
// change nothing, and a paused then resumed session still finishes.
TEST_F(StageDownloadFileTest, PauseAndResumeActOnTheRunningSessionOnly) {
  MakeStage("good", 0);
  const int32_t idle = stage_->ui_state();
  stage_->PauseDownload();
  EXPECT_EQ(idle, stage_->ui_state()) << "no session yet";
  stage_->run();
  ASSERT_GT(stage_->session_id(), 0);
  stage_->PauseDownload();
  EXPECT_EQ(kUiPaused, stage_->ui_state());
  stage_->ResumeDownload();
  EXPECT_EQ(kUiDownloading, stage_->ui_state());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(1u, recorder().Count(WM_STAGE_SUCCEEDED));
}

// Progress records move the panel's state only with action 0; a paused
// panel stays paused.
TEST_F(StageDownloadFileTest, ProgressRecordsDriveThePanelState) {
  MakeStage("good", 0);
  const auto post = [&](int32_t action, int32_t step, double progress) {
    SessionProgress record{};
    record.action = action;
    record.step = step;
    record.progress = progress;
    record.speed = 300;
    stage_->SinkForTest().OnSessionProgress(&record);
    PumpFor(50);
  };
  post(0, kSessionStepInitializing, 100);
  EXPECT_EQ(kUiInitializing, stage_->ui_state());
  post(5, kSessionStepDownloading, 10);
  EXPECT_EQ(kUiInitializing, stage_->ui_state()) << "action 5 changes no state";
  post(0, kSessionStepDownloading, 60.8);
  EXPECT_EQ(kUiDownloading, stage_->ui_state());
  EXPECT_NEAR(53.504, stage_->display_percent(), 1e-9);
  stage_->SetDownloadState(kUiPaused);
  post(0, kSessionStepDownloading, 70);
  EXPECT_EQ(kUiPaused, stage_->ui_state());
  EXPECT_NEAR(61.6, stage_->display_percent(), 1e-9) << "figures still follow";
  post(0, kSessionStepInstalling, 50);
  EXPECT_EQ(kUiInstalling, stage_->ui_state());
  EXPECT_NEAR(89.0, stage_->display_percent(), 1e-9);
  stage_->SinkForTest().OnSessionProgress(nullptr);  // a null record is dropped
  PumpFor(50);
  EXPECT_EQ(kUiInstalling, stage_->ui_state());
}

// What the engine reported and nobody took yet goes with the stage: events
// still queued when its window goes, and those that arrive with no main
// window to show them, reach nobody.
TEST_F(StageDownloadFileTest, QueuedEventsGoWithTheStage) {
  struct Case {
    const char* when;
    bool withMainWindow;
  };
  const Case cases[] = {{"the window goes first", true}, {"no main window", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    windows_ = c.withMainWindow ? ProgramWindowsFactory(MakeProgramWindows) : ProgramWindowsFactory();
    MakeStage("good", 0);
    PVPebrix::SessionEvent& sink = stage_->SinkForTest();
    SessionProgress progress{};
    progress.step = kSessionStepDownloading;
    sink.OnSessionProgress(&progress);
    SessionResult failure{};
    failure.result = 2;
    sink.OnSessionResult(&failure);
    SessionResult success{};
    success.step = kSessionStepInstalling;
    sink.OnSessionResult(&success);
    ASSERT_EQ(2u, stage_->events_waiting(EngineEvent::kResult));
    if (!c.withMainWindow) PumpFor(100);
    stage_->UnInit();
    // Whatever UnInit took or left behind would reach the controller now.
    testsupport::PumpPending(testsupport::QuitMessage::kDropped);
    EXPECT_TRUE(recorder().messages.empty());
    stage_.reset();
  }
}

// What the panel is told, straight from the stage's decisions: each state
// with its text, the figures only while the download runs, and the install
// step with its percent and the total size.
TEST_F(StageDownloadFileTest, PanelIsToldEachStateAndTheFiguresOfARunningDownload) {
  RecordingMainView* view = nullptr;
  windows_ = [&view](WindowOwner*) {
    auto recording = std::make_unique<RecordingMainView>();
    view = recording.get();
    ProgramWindows windows;
    windows.main = std::move(recording);
    return windows;
  };
  MakeStage("good", 0);
  ASSERT_NE(view, nullptr);
  const auto post = [&](int32_t step, double progress) {
    SessionProgress record{};
    record.step = step;
    record.progress = progress;
    record.speed = 300;
    record.remain_time = 30;
    record.finished_size = 50;
    record.total_size = 100;
    stage_->SinkForTest().OnSessionProgress(&record);
    PumpFor(50);
  };
  post(kSessionStepInitializing, 100);
  post(kSessionStepDownloading, 60.8);
  stage_->SetDownloadState(kUiPaused);
  post(kSessionStepDownloading, 70);  // paused: no figures
  post(kSessionStepInstalling, 50);

  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"state", kUiInitializing}, {"state", kUiDownloading}, {"figures", -1},
      {"state", kUiPaused},       {"state", kUiInstalling},  {"install_step", -1}};
  ASSERT_EQ(expected.size(), view->calls.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, view->calls[i].name) << i;
    EXPECT_EQ(expected[i].second, view->calls[i].state) << i;
  }
  EXPECT_EQ(L"TXT_INITIALIZING", view->calls[0].text);
  EXPECT_EQ(L"TIPS_DOWNLOADING", view->calls[1].text);
  const RecordingMainView::Call& figures = view->calls[2];
  EXPECT_EQ(L"TIPS_DOWNLOADING", figures.text);
  EXPECT_EQ(L"54", figures.figures.percent_text);
  EXPECT_EQ(53u, figures.figures.bar);
  EXPECT_EQ(300, figures.figures.speed);
  EXPECT_EQ(30, figures.figures.time_left);
  EXPECT_EQ(50, figures.figures.finished);
  EXPECT_EQ(100, figures.figures.total);
  EXPECT_EQ(L"TXT_DOWNLOAD_PAUSED", view->calls[3].text);
  EXPECT_EQ(L"", view->calls[4].text) << "the installing state shows no text of its own";
  EXPECT_EQ(L"TIPS_INSTALLING", view->calls[5].text);
  EXPECT_EQ(L"89", view->calls[5].figures.percent_text);
  EXPECT_EQ(100, view->calls[5].figures.total);
}

// The folder stage decides whether a cancelled download may remove the
// folder: only one it created itself.
TEST(StopAndInstallFolderTest, OnlyACreatedFolderMayBeRemoved) {
  testsupport::ScratchDir scratch;
  ASSERT_TRUE(testsupport::WriteTextFile(ExeDir() + L"\\Quillrun.xml",
                                         "<?xml version=\"1.0\"?>\n<Quillrun><Product><ProductName>Morvessa"
                                         "</ProductName></Product></Quillrun>\n"));
  TestController controller;
  const std::wstring existing = scratch.Join(L"Morvessa");
  ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
  ASSERT_TRUE(testsupport::WriteTextFile(existing + L"\\save.dat", "player data"));
  {
    StageSelectDir stage(&controller.manager());
    stage.Init();
    stage.AcceptPickedFolder(scratch.path());
    ASSERT_EQ(existing, stage.GetInstallPath());
    TestAccess(controller.manager()).remove_install_dir() = true;  // left from an earlier choice
    stage.DoSureDir();
    EXPECT_FALSE(TestAccess(controller.manager()).remove_install_dir());
  }
  {
    StageSelectDir stage(&controller.manager());
    stage.Init();
    stage.AcceptPickedFolder(scratch.Join(L"new"));
    stage.DoSureDir();
    EXPECT_EQ(scratch.Join(L"new\\Morvessa"), stage.GetInstallPath());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(stage.GetInstallPath().c_str()));
    EXPECT_TRUE(TestAccess(controller.manager()).remove_install_dir());
    TestAccess(controller.manager()).install_path() = stage.GetInstallPath();
  }
  {
    // A retry confirms the folder the first attempt made: still this run's.
    StageSelectDir stage(&controller.manager());
    stage.Init();
    stage.AcceptPickedFolder(scratch.Join(L"new"));
    stage.DoSureDir();
    EXPECT_TRUE(TestAccess(controller.manager()).remove_install_dir());
  }
  {
    // A retry that picks the player's existing folder instead: not this run's.
    StageSelectDir stage(&controller.manager());
    stage.Init();
    stage.AcceptPickedFolder(scratch.path());
    stage.DoSureDir();
    EXPECT_FALSE(TestAccess(controller.manager()).remove_install_dir());
  }
  PumpFor(100);
  EXPECT_EQ(4u, controller.recorder().Count(WM_STAGE_SUCCEEDED));
}

// A stage whose hidden window cannot be made never runs: the engine is not
// loaded, nothing is reported, and the run ends with its own code. The last
// row, whose windows can be made, shows that the engine's call log does name
// the session once the stage runs.
TEST_F(StageDownloadFileTest, StageWithoutItsHiddenWindowEndsTheRun) {
  const std::wstring callLog = EngineFolder() + L"\\PebrixProxy.calls.log";
  struct Case {
    StageType failing;
    bool windowsFail;
  };
  const Case cases[] = {
      {STAGE_DOWNLOAD_FILE, true}, {STAGE_INSTALL_GAME, true}, {STAGE_DOWNLOAD_FILE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing) * 10 + c.windowsFail);
    WriteSettings("good", 3);
    DeleteFileW(callLog.c_str());
    auto manager = std::make_shared<MiniManager>(MakeProgramWindows);
    ASSERT_TRUE(manager->CreateWnd(false));
    manager->SetQuitDelayForTest(0);
    const std::wstring dir = dir_;
    manager->SetStageFactory([&](StageType type, MiniManager* owner) -> std::unique_ptr<StageBase> {
      if (type == STAGE_DOWNLOAD_FILE && c.failing == STAGE_DOWNLOAD_FILE)
        return std::make_unique<StageDownloadFile>(owner, EngineFolder());
      if (type == STAGE_INSTALL_GAME) return std::make_unique<StageInstallGame>(owner);
      return std::make_unique<PassingStage>(owner, type, dir);
    });

    std::string calls;
    if (!c.windowsFail) {
      manager->StartSelectDir();
      PumpUntil(
          [&] {
            ReadBytes(callLog, calls);
            return calls.find("CreateSession") != std::string::npos;
          },
          60000);
      EXPECT_NE(calls.find("CreateSession"), std::string::npos) << calls;
      EXPECT_FALSE(reports_.WithAction("start_download").empty());
      manager->UnInit();
      continue;
    }
    SetHiddenWindowFailureForTest(true);
    manager->StartSelectDir();
    const bool ended = PumpUntilQuit(5000);
    SetHiddenWindowFailureForTest(false);

    EXPECT_TRUE(ended);
    EXPECT_EQ(manager->GetExitCode(), kExitStageStartFailed);
    EXPECT_TRUE(manager->current_stage() == nullptr || manager->current_stage()->GetStageType() != c.failing);
    ReadBytes(callLog, calls);
    EXPECT_EQ(calls.find("CreateSession"), std::string::npos) << calls;
    EXPECT_TRUE(reports_.WithAction("start_download").empty());
    manager->UnInit();
  }
}

}  // namespace
