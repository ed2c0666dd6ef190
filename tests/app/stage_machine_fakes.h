// Fake stages for the controller's stage machine: each posts the real stage
// messages from a script, and records what the controller asked of it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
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
  // Messages a stage of the type posts when it runs / when asked to retry.
  std::map<StageType, std::vector<StageMessage>> onRun;
  std::map<StageType, std::vector<StageMessage>> onRetry;
  // Scripts used for the second and later stages of a type (a restarted run).
  std::map<StageType, std::vector<StageMessage>> onLaterRun;

  std::vector<StageType> started;
  std::map<StageType, StageInputs> inputs;
  std::map<StageType, int> runs;
  int retries = 0;
  int stops = 0;
  int restarts = 0;
  int uninits = 0;
};

constexpr wchar_t kFakeInstallPath[] = L"C:\\Games\\Morvessa";
constexpr wchar_t kFakeLauncherPath[] = L"C:\\Games\\Morvessa\\launcher.exe";

class FakeStage : public StageBase {
 public:
  FakeStage(MiniManager* manager, StageType type, StageRecord& record)
      : StageBase(manager, type), m_record(record) {}

  bool Init() override { return true; }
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
  std::wstring GetInstallPath() const override { return kFakeInstallPath; }
  std::wstring GetGameExePath() const override { return kFakeLauncherPath; }
  void RetryDownload() override {
    ++m_record.retries;
    Post(m_record.onRetry[m_stageType]);
  }
  void StopDownload() override { ++m_record.stops; }
  void RestartGame() override {
    ++m_record.restarts;
    PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
  }

 private:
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

// Runs what is queued now, and what that queues in turn, without waiting. A
// quit stays queued for the test's PumpUntilQuit.
inline void PumpPending() { testsupport::PumpPending(testsupport::QuitMessage::kStaysQueued); }
