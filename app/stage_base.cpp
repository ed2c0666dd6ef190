#include "app/stage_base.h"

#include "app/mini_manager.h"
#include "common/logger.h"

Logger& StageLog() {
  static Logger log("StageBaseLog");
  return log;
}

StageBase::StageBase(MiniManager* manager, StageType type) : m_manager(manager), m_stageType(type) {}

StageBase::~StageBase() { m_manager = nullptr; }

void StageBase::SetCurrent() {
  if (m_manager) m_manager->MakeCurrent(this);
}

bool StageBase::PostToManager(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_manager || !m_manager->GetWnd()) return false;
  return PostMessageW(m_manager->GetWnd(), msg, wParam, lParam) != FALSE;
}
