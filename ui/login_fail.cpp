// The failed-login panel. UI thread only.
#include "ui/login_fail.h"

#include <json/json.h>

namespace {

const char kDefaultTips[] = "登录失败，请重试。";
const char kCodePrefix[] = "登录失败，错误码:";
const char kCodeEnd[] = "。";

}  // namespace

std::shared_ptr<ISubWnd> CreateLoginFail() { return std::make_shared<CLoginFail>(); }

std::string LoginFailTipsText(const std::string& json) {
  Json::Value root;
  // Text that ParseShowObject cannot read gives the default tips.
  if (!ParseShowObject(json, root)) return kDefaultTips;
  const Json::Value& fields = root;
  const Json::Value& code = fields["err_code"];
  const Json::Value& message = fields["err_msg"];
  // An integer number only: a string or a real keeps the plain text.
  const bool integer = code.type() == Json::intValue || code.type() == Json::uintValue;
  if (!integer || !code.isInt64() || !message.isString()) return kDefaultTips;
  // For err_code 1001 and err_msg "x", the result is the prefix, "1001", the closing mark, a
  // newline and "x".
  return std::string(kCodePrefix) + std::to_string(code.asInt64()) + kCodeEnd + "\n" + message.asString();
}

void CLoginFail::Init(std::shared_ptr<ISubWndHost> host) {
  DuiLib::CPaintManagerUI* manager = AttachHost(m_host, host);
  m_panel = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"LoginFailCtn");
  m_tips = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"LFCTips");
  m_retry = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"LFCRetry");
}

void CLoginFail::Show(bool visible, const std::string& json) {
  // The text is refreshed even when the panel is being hidden.
  SetControlUtf8Text(m_tips, LoginFailTipsText(json));
  DuiLib::SetControlVisible(m_panel, visible);
}

void CLoginFail::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DuiLib::kNotifyClick || m_retry == nullptr || msg.pSender != m_retry) return;
  // The host is held weakly, so once it is gone a retry click does nothing.
  if (std::shared_ptr<ISubWndHost> host = m_host.lock()) host->OnRetryLogin();
}
