// The login-in-progress panel. UI thread only.
#include "ui/logining.h"

std::shared_ptr<ISubWnd> CreateLogining() { return std::make_shared<CLogining>(); }

void CLogining::Init(std::shared_ptr<ISubWndHost> host) {
  if (!host) return;
  m_host = host;
  m_panel = FindHostControl<DuiLib::CControlUI>(host->GetPaintManager(), L"LoginingCtn");
}

void CLogining::Show(bool visible, const std::string& json) { SetControlVisible(m_panel, visible); }
