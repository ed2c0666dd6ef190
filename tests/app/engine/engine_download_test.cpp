// Downloads from the loopback repository server through the program's
// loader and the stand-in engine: content, progress, control and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/engine_host.h"
#include "app/session_params.h"
#include "common/logger.h"
#include "common/text_convert.h"
#include "engine_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

// Shared by every EngineHost the fixture creates, so all tests log under the same name.
Logger g_log("StageBaseLog");

// Reads a file named after the test executable with its extension swapped for "_server.port":
// "C:\t\engine_tests.exe" gives "C:\t\engine_tests_server.port". Trailing CR and LF are stripped
// so the text can go straight into a URI. A missing file leaves the text empty, which SetUp
// rejects.
std::string ServerPort() {
  std::string text;
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring portFile = path;
  portFile = portFile.substr(0, portFile.rfind(L'.')) + L"_server.port";
  ReadWholeFile(portFile, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Maps a repository path to its local copy under the current directory, which the tests compare
// each download against: ("good", "data/one.bin") gives
// "<cwd>\engine_download_repos\good\data\one.bin".
std::wstring RepoCopy(const std::string& repo, const std::string& path) {
  std::wstring relative = WideFromUtf8(path);
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  return CurrentDir() + L"\\engine_download_repos\\" + WideFromUtf8(repo) + L"\\" + relative;
}

class EngineDownloadTest : public ::testing::Test {
 protected:
  // The port is checked first, so a missing server fails before any library is loaded. The call
  // log and any leftover fault plan are removed before the host loads, so neither a previous
  // test's calls nor its plan reach this test. A failed ASSERT here skips the test body, but
  // TearDown still runs.
  void SetUp() override {
    port_ = ServerPort();
    ASSERT_FALSE(port_.empty()) << "no server port file";
    ClearCallLog();
    DeleteFileW((TestEngineFolder() + L"\\standin_plan.txt").c_str());
    host_.reset(new EngineHost(g_log, TestEngineFolder()));
    ASSERT_TRUE(host_->LoadDownloader());
    dir_ = scratch_.Join(L"game");
    CreateDirectoryW(dir_.c_str(), nullptr);
  }

  void TearDown() override {
    // host_ is null when SetUp stopped at the port check, so Unload is only called on a host that
    // was built.
    if (host_) host_->Unload(-1);
  }

  std::string RepoUri(const std::string& repo) const { return "http://127.0.0.1:" + port_ + "/repo/" + repo; }

  // Creates and starts a session in the program's call order.
  int32_t Start(const std::string& repo, const std::wstring& dir, RecordingSink& sink,
                int32_t limitKbps = 0) {
    SessionSettings settings;
    settings.channel_id = 2000;
    settings.game_id = 55555;
    settings.branch_id = 1;
    settings.download_dir = dir;
    // The work folder is the engine folder, where EngineFaultTest writes standin_plan.txt.
    settings.work_dir = TestEngineFolder();
    settings.repo_uri = RepoUri(repo);
    std::unique_ptr<SessionParams> params = NewSessionParams();
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
    // value; a failed fill still goes on to StartSession.
    EXPECT_TRUE(FillSessionParams(settings, params.get()));
    // Callers treat an id above 0 as a started session.
    const int32_t id = host_->StartSession(*params, &sink, limitKbps);
    params.reset();  // the engine must have copied what it needs
    return id;
  }

  // Compares the whole repository copy with the downloaded file byte for byte and reports both
  // sizes on a mismatch. A failed ASSERT returns from this helper only, and the calling test goes
  // on.
  void ExpectSameFile(const std::string& repo, const std::string& path, const std::wstring& dir) {
    std::string expected, actual;
    ASSERT_TRUE(ReadWholeFile(RepoCopy(repo, path), expected)) << path;
    std::wstring local = WideFromUtf8(path);
    std::replace(local.begin(), local.end(), L'/', L'\\');
    ASSERT_TRUE(ReadWholeFile(dir + L"\\" + local, actual)) << path;
    EXPECT_TRUE(expected == actual) << path << ": " << actual.size() << " of " << expected.size();
  }

  // The pointer is owned by host_ and is valid only while the host keeps the downloader loaded.
  PVPebrix::Engine* engine() { return host_->engine(); }

  // Destroyed after TearDown has released the engine and joined its workers.
  testsupport::ScratchDir scratch_;
  std::wstring dir_;  // the download folder, "game" in the scratch folder
  // Port text as read from the port file, without line endings.
  std::string port_;
  // Declared after scratch_, so it is destroyed before it: members are destroyed in reverse order.
  std::unique_ptr<EngineHost> host_;
};

// Every file must match its copy. Within one step, progress never falls and stays at or below 100.
// Downloading samples never lose bytes and all report the same total. The run ends at installing
// at 100 with one success result and one QoS report.
TEST_F(EngineDownloadTest, DownloadsRepositoryWithMonotoneProgressAndFinalResult) {
  const std::wstring& dir = dir_;
  RecordingSink sink;
  const int32_t id = Start("good", dir, sink);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(sink.WaitForEnd(60000));

  for (const char* path : {"launcher.exe", "data/one.bin", "data/sub/two.bin", "empty.txt"}) {
    ExpectSameFile("good", path, dir);
  }
  // The finished download must not leave its .pbxpart partial file beside it.
  EXPECT_FALSE(FileExistsW(dir + L"\\data\\one.bin.pbxpart"));

  const std::vector<ProgressSample> samples = sink.progress();
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(kSessionStepInitializing, samples.front().step);
  int32_t lastStep = 0;
  double lastProgress = 0;
  uint64_t lastFinished = 0;
  for (const ProgressSample& sample : samples) {
    ASSERT_GE(sample.step, lastStep) << "steps go 1, 2, 4";
    // A new step starts its own scale: step 2 ending at 100 followed by step 4 at 5 passes,
    // because lastProgress drops back to 0.
    if (sample.step != lastStep) lastProgress = 0;
    EXPECT_GE(sample.progress, lastProgress);
    EXPECT_LE(sample.progress, 100.0);
    if (sample.step == kSessionStepDownloading) {
      EXPECT_GE(sample.finished, lastFinished);
      // The expected total is the constant 1000000 plus the size of the local launcher.exe copy,
      // the same in every downloading sample.
      EXPECT_EQ(1000000u + FileSizeW(RepoCopy("good", "launcher.exe")), sample.total);
      lastFinished = sample.finished;
    }
    lastStep = sample.step;
    lastProgress = sample.progress;
  }
  // After the loop, lastStep and lastProgress hold the final sample's values.
  EXPECT_EQ(kSessionStepInstalling, lastStep);
  EXPECT_EQ(100.0, lastProgress);

  const std::vector<SessionResult> results = sink.results();
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(kSessionResultSuccess, results.back().result);
  EXPECT_EQ(kSessionStepInstalling, results.back().step);
  EXPECT_EQ(0, results.back().error_code);
  // Each QoS text is stored as "<report_type>:<data>", so the "0:" prefix is report type 0,
  // followed by JSON that opens with action 0.
  const std::vector<std::string> qos = sink.qos_texts();
  ASSERT_EQ(1u, qos.size());
  EXPECT_EQ(0u, qos[0].find("0:{\"action\":0,"));
  EXPECT_NE(std::string::npos, qos[0].find("\"result\":0,\"error_code\":0"));
  EXPECT_NE(std::string::npos, qos[0].find("\"target_version_id\":1125912791875585}"));

  const std::vector<std::string> expected = {"create_pvpebrix", "SetWorkPath",  "CreateSession",
                                             "SetSessionEvent", "StartSession", "SetSpeedLimit"};
  std::vector<std::string> names = CallNames();
  // Only the first six logged calls are compared, so calls made later (session destruction,
  // unloading) do not matter. A log with fewer than six calls fails on length.
  names.resize(std::min(names.size(), expected.size()));
  EXPECT_EQ(expected, names);
  engine()->DestroySession(id);
}

TEST_F(EngineDownloadTest, DownloadedLauncherRecordsItsInstallRun) {
  const std::wstring& dir = dir_;
  RecordingSink sink;
  ASSERT_GT(Start("good", dir, sink), 0);
  ASSERT_TRUE(sink.WaitForEnd(60000));
  ASSERT_TRUE(WriteWholeFile(dir + L"\\launcher_standin.ini",
                             "[InstallCheck]\r\nWrite=1\r\nKey=SOFTWARE\\QuillrunStandinTest\r\n"
                             "CheckFile=..\\Vorn\r\n"));

  testsupport::ChildOptions options;
  options.argumentsOnly = true;
  testsupport::ChildProcess launcher(dir + L"\\launcher.exe", L"-i /quiet /SourceId=7", options);
  ASSERT_TRUE(launcher.started());
  EXPECT_EQ(0u, launcher.Wait(20000));

  std::string log;
  ASSERT_TRUE(ReadWholeFile(dir + L"\\launcher_runs.log", log));
  EXPECT_NE(std::string::npos, log.find("\tcmdline=-i /quiet /SourceId=7\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("\tcwd=")) << log;

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\QuillrunStandinTest", 0, KEY_READ, &key));
  wchar_t value[MAX_PATH] = {};
  // Reset before each query because RegQueryValueExW overwrites size with the bytes it read.
  DWORD size = sizeof(value);
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, L"InstallPath", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
  // The stored InstallPath must equal the download folder, compared without regard to case.
  EXPECT_EQ(0, lstrcmpiW(dir.c_str(), value));
  size = sizeof(value);
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, L"setup", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
  RegCloseKey(key);
  // The key is deleted so later runs start without it.
  RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\QuillrunStandinTest");
  EXPECT_TRUE(FileExistsW(scratch_.Join(L"Vorn")));
}

// The rate is measured from tick stamps. For example, 2621440 bytes over 10000 ms gives 2621440 /
// 1024 * 1000 / 10000 = 256 KiB/s, just at the limit; up to 256 * 1.2 = 307.2 passes.
TEST_F(EngineDownloadTest, SpeedLimitHoldsTheMeasuredRate) {
  const std::wstring& dir = dir_;
  RecordingSink sink;
  const int32_t limit = 256;
  ASSERT_GT(Start("big", dir, sink, limit), 0);
  ASSERT_TRUE(sink.WaitForEnd(60000));
  ExpectSameFile("big", "big.bin", dir);

  // Rate between the first and the last record that moved bytes.
  const ProgressSample* first = nullptr;
  const ProgressSample* last = nullptr;
  const std::vector<ProgressSample> samples = sink.progress();
  for (const ProgressSample& sample : samples) {
    if (sample.step != kSessionStepDownloading || sample.finished == 0) continue;
    if (!first) first = &sample;
    // first is the earliest sample that moved bytes; last is the one with the most bytes, whatever
    // its position.
    if (!last || sample.finished > last->finished) last = &sample;
  }
  // Needs two samples with different ticks; if all share one tick, the rate would divide by zero,
  // so the test stops here.
  ASSERT_TRUE(first && last && last->tick > first->tick);
  const double kbps =
      (last->finished - first->finished) / 1024.0 * 1000.0 / static_cast<double>(last->tick - first->tick);
  // Only the upper side is the limit's: a loaded machine may serve slower.
  // The slack is that of reading the rate between two records.
  EXPECT_LE(kbps, limit * 1.2);

  // The engine's own speed figures agree, and time left follows from them.
  std::vector<int32_t> speeds;
  for (const ProgressSample& sample : samples) {
    // Samples with no speed figure are skipped. While bytes remain, the time left must be
    // positive.
    if (sample.step != kSessionStepDownloading || sample.speed <= 0) continue;
    speeds.push_back(sample.speed);
    if (sample.finished < sample.total) {
      EXPECT_GT(sample.remain_time, 0);
    }
  }
  ASSERT_FALSE(speeds.empty());
  // The sorted element at size / 2 is the median, or the upper middle for an even count: index 2
  // for both 5 and 4 speeds. It must not exceed 256 * 1.25 = 320.
  std::sort(speeds.begin(), speeds.end());
  EXPECT_LE(speeds[speeds.size() / 2], limit * 1.25);
}

TEST_F(EngineDownloadTest, PauseHoldsBytesAndResumeFinishes) {
  const std::wstring& dir = dir_;
  RecordingSink sink;
  const int32_t id = Start("slow", dir, sink);
  ASSERT_GT(id, 0);
  // Pauses only after 100000 bytes, so there is a partial file to hold.
  ASSERT_TRUE(sink.WaitForBytes(100000, 20000));
  engine()->PauseSession(id);
  // The worker finishes the chunk in hand, then goes quiet.
  EXPECT_TRUE(sink.WaitUntilQuiet(300, 5000));
  const size_t events = sink.event_count();
  const uint64_t held = FileSizeW(dir + L"\\slow.bin.pbxpart");
  // After the pause, neither a callback within 800 ms nor a change in the partial file's size may
  // follow.
  EXPECT_FALSE(sink.WaitForEventCount(events + 1, 800)) << "no progress while paused";
  EXPECT_EQ(held, FileSizeW(dir + L"\\slow.bin.pbxpart"));
  // Shows the pause stopped the transfer short of 900000 bytes.
  EXPECT_LT(held, 900000u);
  engine()->ResumeSession(id);
  ASSERT_TRUE(sink.WaitForEnd(60000));
  ExpectSameFile("slow", "slow.bin", dir);
  EXPECT_EQ(kSessionResultSuccess, sink.results().back().result);
  engine()->DestroySession(id);
}

// The first session is stopped after 200000 bytes and leaves a partial file of 200000 to 900000
// bytes. The second session's first downloading sample that moved bytes must report at least that
// size, so it continued rather than starting at 0.
TEST_F(EngineDownloadTest, StopThenNewSessionResumesThePartialFile) {
  const std::wstring& dir = dir_;
  uint64_t partial = 0;
  {
    RecordingSink sink;
    const int32_t id = Start("slow", dir, sink);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(sink.WaitForBytes(200000, 20000));
    // The slow server holds the engine's speed figures near its rate.
    for (const ProgressSample& sample : sink.progress()) {
      // Integer math: 300 * 13 / 10 = 390. The bound applies to every sample, whatever its step.
      EXPECT_LE(sample.speed, 300 * 13 / 10);
    }
    // After this call the sink must stay silent for 500 ms and hold no result.
    host_->StopAndDestroySession(id, 0);
    const size_t events = sink.event_count();
    EXPECT_FALSE(sink.WaitForEventCount(events + 1, 500)) << "no callback after DestroySession";
    EXPECT_TRUE(sink.results().empty());
    partial = FileSizeW(dir + L"\\slow.bin.pbxpart");
    ASSERT_GE(partial, 200000u);
    ASSERT_LT(partial, 900000u);
  }
  // A fresh sink on the same folder, where the first session's .pbxpart still lies.
  RecordingSink sink;
  const int32_t id = Start("slow", dir, sink);
  ASSERT_TRUE(sink.WaitForEnd(60000));
  ExpectSameFile("slow", "slow.bin", dir);
  uint64_t firstFinished = 0;
  for (const ProgressSample& sample : sink.progress()) {
    if (sample.step == kSessionStepDownloading && sample.finished > 0) {
      firstFinished = sample.finished;
      break;
    }
  }
  EXPECT_GE(firstFinished, partial) << "the second session started over";
  engine()->DestroySession(id);
}

TEST_F(EngineDownloadTest, ServerIgnoringRangesStillGivesTheWholeFile) {
  const std::wstring& dir = dir_;
  std::string head;
  ASSERT_TRUE(ReadWholeFile(RepoCopy("norange", "whole.bin"), head));
  // Keeps the first 123456 bytes as a partial file for the engine to find; a copy shorter than
  // that is padded with zero bytes by resize.
  head.resize(123456);
  ASSERT_TRUE(WriteWholeFile(dir + L"\\whole.bin.pbxpart", head));
  RecordingSink sink;
  const int32_t id = Start("norange", dir, sink);
  ASSERT_TRUE(sink.WaitForEnd(60000));
  ExpectSameFile("norange", "whole.bin", dir);
  engine()->DestroySession(id);
}

// Each case names a repository served with a fault, or a plan file that forces one, and the
// outcome the session must end with.
struct FaultCase {
  const char* repo;
  const char* plan;  // fault plan in the work folder, or null
  int32_t step;      // of the failure result; 0: a crash notice instead
  int32_t error_code;
  // Only the last progress sample is compared: the fail50 case allows at most 60.
  double maxPercent;      // the last progress seen at most
  const wchar_t* absent;  // a file the failure must not leave, or null
};

// Inherits the download fixture, so each case gets its own host, folder and cleared call log.
class EngineFaultTest : public EngineDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EngineFaultTest, EndsWithTheAskedFailure) {
  const FaultCase& fault = GetParam();
  const std::wstring planPath = TestEngineFolder() + L"\\standin_plan.txt";
  // The plan exists only from before Start until just after it returns. SetUp also deletes it, so
  // it never carries into another case.
  if (fault.plan) {
    ASSERT_TRUE(WriteWholeFile(planPath, fault.plan));
  }
  RecordingSink sink;
  const int32_t id = Start(fault.repo, dir_, sink);
  // Deleted before the id is checked, so a failed start leaves no plan behind.
  DeleteFileW(planPath.c_str());
  ASSERT_GT(id, 0);
  ASSERT_TRUE(sink.WaitForEnd(30000));
  // Step 0 marks a crash case: the only crash reported must be this session's, and there must be
  // no result.
  if (fault.step == 0) {
    EXPECT_EQ(std::vector<int32_t>{id}, sink.crashes());
    EXPECT_TRUE(sink.results().empty());
  } else {
    const std::vector<SessionResult> results = sink.results();
    ASSERT_EQ(1u, results.size());
    EXPECT_NE(kSessionResultSuccess, results[0].result);
    EXPECT_NE(kSessionResultNothing, results[0].result);
    EXPECT_EQ(fault.step, results[0].step);
    EXPECT_EQ(fault.error_code, results[0].error_code);
    ASSERT_EQ(1u, sink.qos_texts().size());
    // Error code 4321 looks for the text "\"error_code\":4321" in the one QoS report.
    EXPECT_NE(std::string::npos,
              sink.qos_texts()[0].find("\"error_code\":" + std::to_string(fault.error_code)));
  }
  const std::vector<ProgressSample> samples = sink.progress();
  ASSERT_FALSE(samples.empty());
  EXPECT_LE(samples.back().progress, fault.maxPercent);
  if (fault.absent) {
    // Neither the named file nor its .pbxpart partial may remain.
    EXPECT_FALSE(FileExistsW(dir_ + L"\\" + fault.absent));
    EXPECT_FALSE(FileExistsW(dir_ + L"\\" + fault.absent + L".pbxpart"));
  }
  engine()->DestroySession(id);
}

// Fields in order: repo, plan, step, error_code, maxPercent, absent. For example, "missing" must
// fail at initializing with 30001 and show no progress above 0.
INSTANTIATE_TEST_SUITE_P(
    Switches, EngineFaultTest,
    ::testing::Values(FaultCase{"fail50", nullptr, kSessionStepDownloading, 4321, 60, nullptr},
                      FaultCase{"crash30", nullptr, 0, 0, 40, nullptr},
                      FaultCase{"corrupt", nullptr, kSessionStepDownloading, 30005, 100, L"bad.bin"},
                      FaultCase{"missing", nullptr, kSessionStepInitializing, 30001, 0, nullptr},
                      // The work folder's plan wins over a repository without faults.
                      FaultCase{"good", "fail_at_percent=0\nfail_error_code=77\n", kSessionStepDownloading,
                                77, 0, L"launcher.exe"}));

}  // namespace
