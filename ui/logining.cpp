// The login-in-progress panel. UI thread only.
#include "ui/logining.h"

std::shared_ptr<ISubWnd> CreateLogining() { return std::make_shared<CLogining>(); }

void CLogining::Init(std::shared_ptr<ISubWndHost> host) {
  m_panel = DuiLib::FindControlAs<DuiLib::CControlUI>(AttachHost(m_host, host), L"LoginingCtn");
}

// The JSON is ignored; showing or hiding the panel is all this does.
void CLogining::Show(bool visible, const std::string& json) { DuiLib::SetControlVisible(m_panel, visible); }
