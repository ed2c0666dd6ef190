// The security-check panel: shows the state of the local security scan.
#pragma once

#include <memory>

#include "ui/sub_wnd.h"

class CSecurityCheck : public ISubWnd, public std::enable_shared_from_this<CSecurityCheck> {
 public:
  void Init(std::shared_ptr<ISubWndHost> host) override;
  // A non-empty text is not read.
  void Show(bool visible, const std::string& json) override;
  void OnRiskFound() override;
  void OnScanning() override;
  void OnScanFinished() override;

 private:
  void SetTips(const wchar_t* text);

  std::weak_ptr<ISubWndHost> m_host;
  DuiLib::CControlUI* m_panel = nullptr;  // "SecurityCheckCtn"
  DuiLib::CControlUI* m_tips = nullptr;   // "SCCTips"
};

std::shared_ptr<ISubWnd> CreateSecurityCheck();
