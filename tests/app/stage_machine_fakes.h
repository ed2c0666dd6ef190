// Fake stages for the controller's stage machine: each reports the real
// stage messages from a script, and records what the controller asked of it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/mini_manager.h"
#include "app/stage_base.h"
#include "tests/support/message_pump.h"

using testsupport::PumpUntilQuit;

struct StageMessage {
  UINT msg;
  WPARAM wParam;
};

// What one run of the machine did, shared by all fake stages of a test.
struct StageRecord {
  // Messages a stage of the type reports when it runs / when asked to retry.
  std::map<StageType, std::vector<StageMessage>> onRun;
  std::map<StageType, std::vector<StageMessage>> onRetry;
  // Scripts used for the second and later stages of a type (a restarted run).
  std::map<StageType, std::vector<StageMessage>> onLaterRun;

  // Types whose Init fails; a StopDownload that throws.
  std::set<StageType> failingInit;
  bool stopThrows = false;
  // The folder stage's result cannot be read: the controller's handler of
  // its success throws.
  bool installPathThrows = false;
  // The download's pause reports the stage's success and runs the messages
  // that follows (a nested message loop), as a modal box inside a call would.
  bool pauseRunsNestedLoop = false;

  std::vector<StageType> started;
  std::map<StageType, StageInputs> inputs;
  std::map<StageType, int> runs;
  int retries = 0;
  int stops = 0;
  int restarts = 0;
  int uninits = 0;
  int destroyed = 0;
  // The commands of the windows that reached a stage, by name.
  std::vector<std::string> commands;
  bool freedDuringItsCall = false;
};

// Runs what is queued now, and what that queues in turn, without waiting. A
// quit stays queued for the test's PumpUntilQuit.
inline void PumpPending() { testsupport::PumpPending(testsupport::QuitMessage::kStaysQueued); }

constexpr wchar_t kFakeInstallPath[] = L"C:\\Games\\Morvessa";
constexpr wchar_t kFakeLauncherPath[] = L"C:\\Games\\Morvessa\\launcher.exe";

class FakeStage : public StageBase {
 public:
  FakeStage(MiniManager* manager, StageType type, StageRecord& record)
      : StageBase(manager, type), m_record(record) {}
  ~FakeStage() override { ++m_record.destroyed; }

  bool Init() override { return m_record.failingInit.count(m_stageType) == 0; }
  bool UnInit() override {
    ++m_record.uninits;
    return true;
  }
  void run() override {
    SetCurrent();
    int run = ++m_record.runs[m_stageType];
    auto& script = (run > 1 && m_record.onLaterRun.count(m_stageType)) ? m_record.onLaterRun : m_record.onRun;
    Post(script[m_stageType]);
  }
  void SetInputs(const StageInputs& inputs) override { m_record.inputs[m_stageType] = inputs; }
  std::wstring GetInstallPath() const override {
    if (m_record.installPathThrows) throw std::runtime_error("install path unreadable");
    return kFakeInstallPath;
  }
  std::wstring GetGameExePath() const override { return kFakeLauncherPath; }
  void RetryDownload() override {
    ++m_record.retries;
    Post(m_record.onRetry[m_stageType]);
  }
  void StopDownload() override {
    ++m_record.stops;
    if (m_record.stopThrows) throw std::runtime_error("engine stop failed");
  }
  void RestartGame() override {
    ++m_record.restarts;
    m_record.commands.push_back("RestartGame");
    PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
  }
  bool RecheckPath() override {
    Command("RecheckPath");
    return true;
  }
  void DoSureDir() override { Command("DoSureDir"); }
  void UpdatePathState(bool) override { Command("UpdatePathState"); }
  void BrowseForFolder(HWND) override { Command("BrowseForFolder"); }
  // A report of this stage, made by the test.
  void Report(const StageMessage& message) { PostToManager(message.msg, message.wParam, 0); }
  void ResumeDownload() override { Command("ResumeDownload"); }
  bool SetSpeedLimit(int32_t) override {
    Command("SetSpeedLimit");
    return true;
  }
  void PauseDownload() override {
    Command("PauseDownload");
    if (!m_record.pauseRunsNestedLoop) return;
    // Only the record is touched after the loop: this stage may be gone.
    StageRecord& record = m_record;
    const int destroyedBefore = record.destroyed;
    PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
    PumpPending();
    record.freedDuringItsCall = record.destroyed != destroyedBefore;
  }

 private:
  void Command(const char* name) { m_record.commands.push_back(name); }
  void Post(const std::vector<StageMessage>& messages) {
    for (const StageMessage& m : messages) PostToManager(m.msg, m.wParam, 0);
  }

  StageRecord& m_record;
};

inline StageFactory FakeStageFactory(StageRecord& record) {
  return [&record](StageType type, MiniManager* manager) -> std::unique_ptr<StageBase> {
    record.started.push_back(type);
    return std::make_unique<FakeStage>(manager, type, record);
  };
}
