// The web browser control of the kit: the system's web browser object
// (through COM) placed in the control's rectangle of the paint window. It
// is created once the control is in a window, at once or (delayed, the
// default) at its first layout; addresses sent before that are navigated
// then. Its navigation and document events go to one handler, the page's
// window.external.<name>(data) calls, for the names the owner lists, to one
// script callback. Both are held so that their owner may go first. UI
// thread, with COM initialised there.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/com_owners.h"
#include "lib_src/duilib/UIControl.h"

struct IOleObject;
struct IWebBrowser2;

namespace DuiLib {

class CWebBrowserSite;

// Navigation and document events of a browser control; defaults do nothing.
class CWebBrowserEventHandler {
 public:
  virtual void BeforeNavigate2(const std::wstring& url, bool& cancel) {}
  virtual void NavigateError(const std::wstring& url, long status, bool& cancel) {}
  virtual void NavigateComplete2(const std::wstring& url) {}
  virtual void DocumentComplete(const std::wstring& url) {}
  virtual void ProgressChange(long progress, long progressMax) {}
  virtual void TitleChange(const std::wstring& title) {}
  // The page asks for a window of its own (a link with a target,
  // window.open); `url` is empty where the browser does not say it. Without
  // a handler the control cancels it.
  virtual void NewWindow(const std::wstring& url, bool& cancel) {}

 protected:
  ~CWebBrowserEventHandler() = default;
};

class CWebBrowserUI : public CControlUI {
 public:
  using ScriptCallback = std::function<void(const std::wstring& command, const std::wstring& data)>;

  CWebBrowserUI();
  ~CWebBrowserUI() override;
  CWebBrowserUI(const CWebBrowserUI&) = delete;
  CWebBrowserUI& operator=(const CWebBrowserUI&) = delete;

  LPCTSTR GetClass() const override;
  bool IsDelayCreate() const { return m_delayCreate; }
  // Switched off, the browser is created at once when the control is in a window.
  void SetDelayCreate(bool delay);
  // Held weakly: once the handler is gone (or an empty one is set) no event
  // reaches it, whichever of the two goes first.
  void SetWebBrowserEventHandler(std::weak_ptr<CWebBrowserEventHandler> handler) {
    m_handler = std::move(handler);
  }
  CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_handler.lock().get(); }
  // The page may call window.external.<name> only for these names; any other
  // name is unknown to it. A callback that may outlive its owner captures it
  // weakly.
  void SetScriptCallback(std::vector<std::wstring> commands, ScriptCallback callback) {
    m_scriptCommands = std::move(commands);
    m_scriptCallback = std::move(callback);
  }
  void Navigate2(const std::wstring& url);
  // The address last sent to the control.
  const std::wstring& GetUrl() const { return m_url; }

  bool IsBrowserCreated() const { return m_browser.get() != nullptr; }
  // The browser's in-place window, null while there is none.
  HWND GetBrowserWindow() const;
  IWebBrowser2* GetWebBrowser2() const { return m_browser.get(); }

  // Shows or hides the browser's window as the control and its parents are
  // now; a parent hidden or shown does not tell its children, so whoever
  // does that calls this.
  void UpdateBrowserWindow() { PlaceBrowser(); }

  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetPos(const RECT& rc) override;
  void SetVisible(bool visible) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  bool CreateBrowser();
  void ReleaseBrowser();
  void NavigateBrowser();
  void PlaceBrowser();
  bool IsShownInTree() const;

  std::weak_ptr<CWebBrowserEventHandler> m_handler;
  std::vector<std::wstring> m_scriptCommands;
  ScriptCallback m_scriptCallback;
  std::wstring m_url;
  bool m_delayCreate = true;
  bool m_createFailed = false;
  CWebBrowserSite* m_site = nullptr;  // one reference, released with the browser
  ComPtr<IOleObject> m_object;
  ComPtr<IWebBrowser2> m_browser;
  DWORD m_eventsCookie = 0;
};

}  // namespace DuiLib
