// The picture-check panel. UI thread only, inside the host's notifications
// and the browser's events.
#include "ui/pict_check.h"

#include <json/json.h>

#include <iterator>
#include <vector>

#include "app/ui_seams.h"
#include "common/logger.h"
#include "common/text_convert.h"

const wchar_t kAccountSecurityUrl[] = L"https://account.plenvo.com/security";
const wchar_t* const kPictCheckPageCommands[1] = {L"onTicket"};

namespace {

const char kLogModule[] = "";
const wchar_t kBlankPage[] = L"about:blank";

// In the user's default browser.
void OpenInBrowser(const wchar_t* url) {
  const HINSTANCE result = StartProcess(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    LogMsg(kLogE, kLogModule, "[PictCheck]ShellExecuteW failed: %d",
           static_cast<int>(reinterpret_cast<INT_PTR>(result)));
  }
}

// The page address of a shown text, or empty.
std::wstring NewPictureUrl(const std::string& json) {
  Json::Value root;
  if (!ParseShowObject(json, root)) return std::wstring();
  const Json::Value& fields = root;
  const Json::Value& url = fields["new_pic_url"];
  std::wstring wide;
  if (url.isString()) Utf8ToWideString(url.asString(), wide);
  return wide;
}

}  // namespace

bool IsWebAddress(const std::wstring& url) {
  const size_t colon = url.find(L"://");
  if (colon == std::wstring::npos) return false;
  const std::wstring scheme = url.substr(0, colon);
  if (_wcsicmp(scheme.c_str(), L"http") != 0 && _wcsicmp(scheme.c_str(), L"https") != 0) return false;
  const size_t hostStart = colon + 3;
  return hostStart < url.size() && wcschr(L"/\\?#", url[hostStart]) == nullptr;
}

bool MayPictCheckNavigate(const std::wstring& url) { return url == kBlankPage || IsWebAddress(url); }

std::shared_ptr<ISubWnd> CreatePictCheck() { return std::make_shared<CPictCheck>(); }

void CPictCheck::Init(std::shared_ptr<ISubWndHost> host) {
  DuiLib::CPaintManagerUI* manager = AttachHost(m_host, host);
  m_panel = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"PictCheckCtn");
  m_setProtect = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"PCCSetProtect");
  m_cancel = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"PCCCancel");
  m_ok = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"PCCOK");
  m_browser = DuiLib::FindControlAs<DuiLib::CWebBrowserUI>(manager, L"PCCBrowser");
  if (m_browser == nullptr) return;
  m_browser->SetDelayCreate(false);
  std::weak_ptr<CPictCheck> self = weak_from_this();
  m_browser->SetWebBrowserEventHandler(self);
  m_browser->SetScriptCallback(
      std::vector<std::wstring>(std::begin(kPictCheckPageCommands), std::end(kPictCheckPageCommands)),
      [self](const std::wstring& command, const std::wstring& data) {
        if (auto panel = self.lock()) panel->OnJsCallback(command, data);
      });
  m_browser->Navigate2(kBlankPage);
}

void CPictCheck::Show(bool visible, const std::string& json) {
  const std::wstring url = NewPictureUrl(json);
  if (!url.empty() && m_browser != nullptr) {
    if (IsWebAddress(url)) {
      m_browser->Navigate2(url);
      m_browser->SetVisible(true);
    } else {
      LogMsg(kLogE, kLogModule, "[PictCheck]refused to navigate to an address that is not http or https");
    }
  }
  DuiLib::SetControlVisible(m_panel, visible);
  if (m_browser != nullptr)
    m_browser->UpdateBrowserWindow();  // its window does not follow the panel by itself
  if (m_ok != nullptr) m_ok->SetFocus();
}

void CPictCheck::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DuiLib::kNotifyClick || msg.pSender == nullptr) return;
  if (msg.pSender == m_setProtect) {
    OpenInBrowser(kAccountSecurityUrl);
  } else if (msg.pSender == m_cancel || msg.pSender == m_ok) {
    if (std::shared_ptr<ISubWndHost> host = m_host.lock()) host->OnPictCheckClosed();
  }
}

// Every navigation, the page's own links, frames and redirects included,
// stays on the web: a page could otherwise open local files or other
// protocols' handlers inside this elevated process.
void CPictCheck::BeforeNavigate2(const std::wstring& url, bool& cancel) {
  LogMsg(kLogT, kLogModule, "[PictCheck]BeforeNavigate2");
  if (MayPictCheckNavigate(url)) return;
  cancel = true;
  LogMsg(kLogE, kLogModule, "[PictCheck]refused to navigate to an address that is not http or https");
}

// The check lives in the panel; a window of its own would leave it.
void CPictCheck::NewWindow(const std::wstring&, bool& cancel) {
  cancel = true;
  LogMsg(kLogE, kLogModule, "[PictCheck]refused to open a new window");
}

void CPictCheck::NavigateError(const std::wstring&, long, bool&) {
  LogMsg(kLogT, kLogModule, "[PictCheck]NavigateError");
}

void CPictCheck::NavigateComplete2(const std::wstring&) {
  LogMsg(kLogT, kLogModule, "[PictCheck]NavigateComplete2");
}

void CPictCheck::DocumentComplete(const std::wstring&) {
  LogMsg(kLogT, kLogModule, "[PictCheck]DocumentComplete");
}

// The page hands the check's result, a login credential, back as data: only
// its size is logged.
void CPictCheck::OnJsCallback(const std::wstring& command, const std::wstring& data) {
  std::string utf8Command;
  WideToUtf8String(command, utf8Command);
  LogMsg(kLogC, kLogModule, "[PictCheck]OnJsCallback, cmd:%s, data:(%u characters, not logged)",
         utf8Command.c_str(), static_cast<unsigned>(data.size()));
}
