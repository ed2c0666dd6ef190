// What the stage tests need around a stage: a controller without its
// start-up, a window that records the stage messages meant for the
// controller, a recorder of data reports, and a message pump.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mini_manager.h"
#include "app/vorn_wnd_msg_processor.h"
#include "tests/support/message_pump.h"
#include "bus/control_base.h"
#include "common/critical_section.h"
#include "bus/report_messages.h"

using testsupport::PumpUntilQuit;

struct StageMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Stands in for the controller's hidden window: on each wake-up it takes the
// reports the stages left in the controller's queue. An optional handler
// acts as the controller would (a retry, for example).
class StageMessageRecorder : public VornWndMsgProcessor {
 public:
  StageMessageRecorder();
  ~StageMessageRecorder();
  void OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The controller whose reports it takes.
  MiniManager* manager = nullptr;
  std::vector<StageMessage> messages;
  std::function<void(const StageMessage&)> on_message;
  size_t Count(UINT msg) const;
};

// Keeps every data report sent on the bus, from any thread.
class ReportRecorder : public control_base {
 public:
  ReportRecorder();
  std::vector<i_service_data_report> reports() const;
  std::vector<i_service_data_report> WithAction(const std::string& action) const;

 private:
  mutable critical_section m_lock;
  std::vector<i_service_data_report> m_reports;
};

// A controller built but not started: its settings stores, its main window
// object (no window; the real one unless a test hands in its own windows)
// and its hidden window replaced by the recorder's.
class TestController {
 public:
  TestController();
  explicit TestController(const ProgramWindowsFactory& makeWindows);
  ~TestController();
  MiniManager& manager() { return *m_manager; }
  StageMessageRecorder& recorder() { return m_recorder; }

 private:
  StageMessageRecorder m_recorder;
  std::shared_ptr<MiniManager> m_manager;
};

// A stage that succeeds as soon as it runs, with the given install folder:
// the steps before the stage a test drives for real.
class PassingStage : public StageBase {
 public:
  PassingStage(MiniManager* manager, StageType type, std::wstring installPath = std::wstring());
  bool Init() override { return true; }
  bool UnInit() override { return true; }
  void run() override;
  std::wstring GetInstallPath() const override { return m_installPath; }
  std::wstring GetGameExePath() const override { return m_installPath + L"\\launcher.exe"; }

 private:
  std::wstring m_installPath;
};

// Dispatches messages until the predicate holds or the time is up; a WM_QUIT
// on the way is dropped (PumpUntilQuit waits for one).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches what is queued, for about the given time.
void PumpFor(DWORD ms);
