/*
 * Test helpers for stage tests. TestController builds a MiniManager and points its window at a
 * StageMessageRecorder, whose window message handler drains the manager's queued stage reports
 * into a message list that tests count or watch. ReportRecorder collects data reports under a
 * lock. PumpUntil and PumpFor run the message loop while dropping quit messages. PassingStage
 * becomes current and reports success at once.
 */
#include "tests/app/stage_test_support.h"

#include "tests/app/mini_manager_test_access.h"
#include "ui/program_windows_factory.h"

#include <utility>

StageMessageRecorder::StageMessageRecorder() { CreateWnd(false); }

StageMessageRecorder::~StageMessageRecorder() {
  if (GetWnd()) Uninitialize();
}

void StageMessageRecorder::OnRecvWndMsg(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)wnd;
  (void)wParam;
  (void)lParam;
  // One WM_STAGE_REPORTED drains every queued report, so a single message may add several records,
  // in queue order.
  if (msg != WM_STAGE_REPORTED || !manager) return;
  std::deque<StageReport>& reports = TestAccess(*manager).stage_reports();
  while (!reports.empty()) {
    // Copied before pop_front, which would invalidate a reference to the front.
    const StageReport report = reports.front();
    reports.pop_front();
    StageMessage record{report.msg, report.wParam, report.lParam};
    messages.push_back(record);
    if (on_message) on_message(record);
  }
}

size_t StageMessageRecorder::Count(UINT msg) const {
  size_t count = 0;
  for (const StageMessage& m : messages) count += m.msg == msg ? 1 : 0;
  return count;
}

ReportRecorder::ReportRecorder() {
  register_message_service<i_service_data_report>(
      [this](const std::shared_ptr<i_service_data_report>& report) {
        // The same lock guards reports(), which returns a copy, so WithAction filters without
        // holding it.
        scoped_lock hold(m_lock);
        m_reports.push_back(*report);
      });
}

std::vector<i_service_data_report> ReportRecorder::reports() const {
  scoped_lock hold(m_lock);
  return m_reports;
}

std::vector<i_service_data_report> ReportRecorder::WithAction(const std::string& action) const {
  std::vector<i_service_data_report> found;
  for (const i_service_data_report& report : reports()) {
    if (report.action == action) found.push_back(report);
  }
  return found;
}

TestController::TestController() : TestController(MakeProgramWindows) {}

TestController::TestController(const ProgramWindowsFactory& makeWindows)
    : m_manager(std::make_shared<MiniManager>(makeWindows)) {
  m_manager->SetWndForTest(m_recorder.GetWnd());
  m_recorder.manager = m_manager.get();
}

// Both links are cleared before the manager is reset, so the recorder no longer reaches the
// manager through its pointer.
TestController::~TestController() {
  m_recorder.manager = nullptr;
  m_manager->SetWndForTest(nullptr);  // the recorder owns that window
  m_manager.reset();
}

// True only if done() held before the timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  return testsupport::PumpUntil(done, timeoutMs, testsupport::QuitMessage::kDropped) ==
         testsupport::PumpEnd::kDone;
}

void PumpFor(DWORD ms) { testsupport::PumpFor(ms, testsupport::QuitMessage::kDropped); }

PassingStage::PassingStage(MiniManager* manager, StageType type, std::wstring installPath)
    : StageBase(manager, type), m_installPath(std::move(installPath)) {}

void PassingStage::run() {
  SetCurrent();
  PostToManager(WM_STAGE_SUCCEEDED, 0, 0);
}
