// The base of the stages: the controller they belong to and their reports
// to it. UI thread.
#include "app/stage_base.h"

#include "app/mini_manager.h"
#include "common/logger.h"

Logger& StageLog() {
  static Logger log("StageBaseLog");
  return log;
}

namespace {

// Stages are made on the UI thread only.
uint32_t g_lastStageSerial = 0;

}  // namespace

StageBase::StageBase(MiniManager* manager, StageType type)
    : m_manager(manager), m_stageType(type), m_serial(++g_lastStageSerial) {}

StageBase::~StageBase() { m_manager = nullptr; }

void StageBase::SetCurrent() {
  if (m_manager) m_manager->MakeCurrent(this);
}

bool StageBase::PostToManager(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_manager && m_manager->ReportStageEnd(*this, msg, wParam, lParam);
}
