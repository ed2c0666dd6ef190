// The failed-login panel: the reason, and a retry button that asks the host
// to log in again.
#pragma once

#include <memory>
#include <string>

#include "ui/sub_wnd.h"

class CLoginFail : public ISubWnd, public std::enable_shared_from_this<CLoginFail> {
 public:
  void Init(std::shared_ptr<ISubWndHost> host) override;
  // The text may carry "err_code" (an integer) and "err_msg" (a string).
  void Show(bool visible, const std::string& json) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

 private:
  std::weak_ptr<ISubWndHost> m_host;
  DuiLib::CControlUI* m_panel = nullptr;  // "LoginFailCtn"
  DuiLib::CControlUI* m_tips = nullptr;   // "LFCTips"
  DuiLib::CControlUI* m_retry = nullptr;  // "LFCRetry"
};

std::shared_ptr<ISubWnd> CreateLoginFail();

// The panel's UTF-8 text for a shown JSON text: the reason with the code
// and message when both are usable, else the plain retry request.
std::string LoginFailTipsText(const std::string& json);
