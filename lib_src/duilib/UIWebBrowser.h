// The web browser control of the kit. No window of this program shows a
// page, so the control hosts no browser engine: it records the address it
// is sent to and keeps its handlers; its area stays blank.
#pragma once

#include <functional>
#include <string>

#include "lib_src/duilib/UIControl.h"

namespace DuiLib {

// Navigation and document events of a browser control; defaults do nothing.
class CWebBrowserEventHandler {
 public:
  virtual void BeforeNavigate2(const std::wstring& url, bool& cancel) {}
  virtual void NavigateError(const std::wstring& url, long status, bool& cancel) {}
  virtual void NavigateComplete2(const std::wstring& url) {}
  virtual void DocumentComplete(const std::wstring& url) {}
  virtual void ProgressChange(long progress, long progressMax) {}
  virtual void TitleChange(const std::wstring& title) {}

 protected:
  ~CWebBrowserEventHandler() = default;
};

class CWebBrowserUI : public CControlUI {
 public:
  using ScriptCallback = std::function<void(const std::wstring& command, const std::wstring& data)>;

  LPCTSTR GetClass() const override;
  bool IsDelayCreate() const { return m_delayCreate; }
  void SetDelayCreate(bool delay) { m_delayCreate = delay; }
  void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) { m_handler = handler; }
  CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_handler; }
  void SetScriptCallback(ScriptCallback callback) { m_scriptCallback = std::move(callback); }
  void Navigate2(const std::wstring& url) { m_url = url; }
  const std::wstring& GetUrl() const { return m_url; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  CWebBrowserEventHandler* m_handler = nullptr;
  ScriptCallback m_scriptCallback;
  std::wstring m_url;
  bool m_delayCreate = true;
};

}  // namespace DuiLib
