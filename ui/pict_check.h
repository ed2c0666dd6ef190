// The picture-check panel: the platform's picture check page in the kit's
// browser control, a link to the account-security page and two buttons that
// close the check. The panel handles the browser's events and the page's
// script calls until it goes; the browser holds it weakly, so the host, the
// panel and the control may go in any order.
#pragma once

#include <memory>
#include <string>

#include "bus/control_base.h"
#include "ui/sub_wnd.h"

// The browser events of the kit plus script callbacks from the page.
class CWebBrowserEventHandlerEx : public DuiLib::CWebBrowserEventHandler {
 public:
  virtual ~CWebBrowserEventHandlerEx() = default;
  virtual void OnJsCallback(const std::wstring& command, const std::wstring& data) {}
};

class CPictCheck : public CWebBrowserEventHandlerEx,
                   public control_base,
                   public ISubWnd,
                   public std::enable_shared_from_this<CPictCheck> {
 public:
  void Init(std::shared_ptr<ISubWndHost> host) override;
  // The text may carry "new_pic_url", the page of the check.
  void Show(bool visible, const std::string& json) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  void BeforeNavigate2(const std::wstring& url, bool& cancel) override;
  void NavigateError(const std::wstring& url, long status, bool& cancel) override;
  void NavigateComplete2(const std::wstring& url) override;
  void DocumentComplete(const std::wstring& url) override;
  void NewWindow(const std::wstring& url, bool& cancel) override;
  void OnJsCallback(const std::wstring& command, const std::wstring& data) override;

 private:
  std::weak_ptr<ISubWndHost> m_host;
  DuiLib::CControlUI* m_panel = nullptr;       // "PictCheckCtn"
  DuiLib::CControlUI* m_setProtect = nullptr;  // "PCCSetProtect"
  DuiLib::CControlUI* m_cancel = nullptr;      // "PCCCancel"
  DuiLib::CControlUI* m_ok = nullptr;          // "PCCOK"
  DuiLib::CWebBrowserUI* m_browser = nullptr;  // "PCCBrowser"
};

std::shared_ptr<ISubWnd> CreatePictCheck();

// The names the check's page may call on window.external; other names are
// unknown to it.
extern const wchar_t* const kPictCheckPageCommands[1];

// The page opened by "PCCSetProtect".
extern const wchar_t kAccountSecurityUrl[];

// True for an absolute http or https address (scheme without regard to
// case, a host after "//"); the panel's browser goes nowhere else.
// Whether the panel's browser may go to `url`: a web address, or the blank
// page it starts on.
bool MayPictCheckNavigate(const std::wstring& url);
bool IsWebAddress(const std::wstring& url);
