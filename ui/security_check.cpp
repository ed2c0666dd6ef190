// The security-check panel. UI thread only.
#include "ui/security_check.h"

namespace {

const wchar_t kScanningText[] = L"安全扫描中...";
const wchar_t kRiskFoundText[] = L"发现本地存在风险！";
const wchar_t kScanFinishedText[] = L"安全扫描已结束";

}  // namespace

std::shared_ptr<ISubWnd> CreateSecurityCheck() { return std::make_shared<CSecurityCheck>(); }

void CSecurityCheck::Init(std::shared_ptr<ISubWndHost> host) {
  DuiLib::CPaintManagerUI* manager = AttachHost(m_host, host);
  m_panel = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"SecurityCheckCtn");
  m_tips = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"SCCTips");
}

void CSecurityCheck::Show(bool visible, const std::string& json) {
  DuiLib::SetControlVisible(m_panel, visible);
  // Only an empty text resets the tips to the scanning text, whether shown or hidden; a non-empty
  // one keeps what the last scan call set.
  if (json.empty()) SetTips(kScanningText);
}

void CSecurityCheck::OnRiskFound() { SetTips(kRiskFoundText); }

void CSecurityCheck::OnScanning() { SetTips(kScanningText); }

void CSecurityCheck::OnScanFinished() { SetTips(kScanFinishedText); }

void CSecurityCheck::SetTips(const wchar_t* text) {
  // The three scan calls all end here, so they do nothing when "SCCTips" was not found at Init.
  if (m_tips != nullptr) m_tips->SetText(text);
}
