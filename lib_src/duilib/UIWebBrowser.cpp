// CWebBrowserUI: the system's web browser object hosted in place.
#include "lib_src/duilib/UIWebBrowser.h"

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>

#include <algorithm>

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIWebBrowserSite.h"

namespace DuiLib {

CWebBrowserUI::CWebBrowserUI() = default;

CWebBrowserUI::~CWebBrowserUI() {
  // The handler and the callback belong to others: detached before anything goes.
  m_handler.reset();
  m_scriptCallback = nullptr;
  // The handler and the callback are already cleared, so nothing the browser reports while closing
  // reaches them.
  ReleaseBrowser();
}

LPCTSTR CWebBrowserUI::GetClass() const { return L"WebBrowserUI"; }

void CWebBrowserUI::SetDelayCreate(bool delay) {
  m_delayCreate = delay;
  // Creation happens at once only when the control already has a paint window. Otherwise
  // CreateBrowser returns false and SetManager creates it later.
  if (!delay) CreateBrowser();
}

void CWebBrowserUI::Navigate2(const std::wstring& url) {
  m_url = url;
  // The address is always stored. It is sent now only if a browser exists or one is created here.
  // A delayed control sends it from SetPos at its first non-empty layout.
  if (m_browser.get() != nullptr || (!m_delayCreate && CreateBrowser())) NavigateBrowser();
}

HWND CWebBrowserUI::GetBrowserWindow() const {
  if (m_object.get() == nullptr) return nullptr;
  ComPtr<IOleInPlaceObject> inPlace;
  HWND window = nullptr;
  // The window is asked of the in-place object on each call. It is null while the object is not
  // active.
  if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.out())))) {
    inPlace->GetWindow(&window);
  }
  return window;
}

void CWebBrowserUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // The browser lives in its paint window: it goes when the control leaves it.
  if (manager != GetManager()) ReleaseBrowser();
  CControlUI::SetManager(manager, parent);
  if (manager != nullptr && !m_delayCreate) CreateBrowser();
}

void CWebBrowserUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  // A delayed browser is created at the first non-empty rectangle, and the address stored before
  // then is navigated.
  if (m_browser.get() == nullptr && m_delayCreate && !::IsRectEmpty(&rc)) {
    if (CreateBrowser() && !m_url.empty()) NavigateBrowser();
  }
  // Every layout moves the browser's window to the control's new rectangle.
  PlaceBrowser();
}

void CWebBrowserUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  PlaceBrowser();
}

void CWebBrowserUI::DoPaint(HDC dc, const RECT& paint) {
  CControlUI::DoPaint(dc, paint);
  // Each paint places the window again, which also catches parents hidden or shown since the last
  // paint.
  PlaceBrowser();
}

void CWebBrowserUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // The key is compared in lower case, but the base class gets the original name.
  const std::wstring key = ToLower(name);
  if (key == L"delaycreate") {
    SetDelayCreate(ParseBool(value));
  } else if (key == L"homepage" || key == L"url") {
    Navigate2(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

bool CWebBrowserUI::IsShownInTree() const {
  // Walks from this control up through every parent; one hidden ancestor hides the browser.
  for (const CControlUI* control = this; control != nullptr; control = control->GetParent()) {
    if (!control->IsVisible()) return false;
  }
  return true;
}

bool CWebBrowserUI::CreateBrowser() {
  if (m_browser.get() != nullptr) return true;
  HWND window = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
  // m_createFailed is set only below and never cleared, so one failure is final for this control.
  if (window == nullptr || m_createFailed) return false;
  WebBrowserSiteOwner owner;
  // The site reaches the control only through these lambdas. ReleaseBrowser detaches the site,
  // which empties them, so later calls from the browser never touch this control.
  owner.window = [this] { return GetManager() ? GetManager()->GetPaintWindow() : nullptr; };
  owner.rect = [this] { return GetPos(); };
  owner.handler = [this] { return m_handler.lock(); };
  owner.command = [this](const std::wstring& name) {
    return std::find(m_scriptCommands.begin(), m_scriptCommands.end(), name) != m_scriptCommands.end();
  };
  owner.script = [this](const std::wstring& command, const std::wstring& data) {
    if (!m_scriptCallback) return;
    const ScriptCallback callback = m_scriptCallback;  // the page may close the control from inside
    callback(command, data);
  };
  m_site = new CWebBrowserSite(std::move(owner));
  RECT rect = GetPos();
  // Each step runs only if the one before succeeded, so hr holds the first failure.
  HRESULT hr = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(m_object.out()));
  if (SUCCEEDED(hr)) hr = m_object->SetClientSite(static_cast<IOleClientSite*>(m_site));
  if (SUCCEEDED(hr)) {
    // The object is activated in place inside the paint window, at the control's current
    // rectangle.
    hr = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, window,
                          &rect);
  }
  if (SUCCEEDED(hr))
    hr = m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(m_browser.out()));
  if (FAILED(hr)) {
    KitLog().LogE(L"[WebBrowser]the browser object could not be created: 0x%08lx",
                  static_cast<unsigned long>(hr));
    m_createFailed = true;  // not tried again on every layout
    // Releases whatever part was built: the site, the object, and a browser pointer if one was
    // obtained.
    ReleaseBrowser();
    return false;
  }
  // Script errors of a page must never open a dialog in front of the player.
  m_browser->put_Silent(VARIANT_TRUE);
  ComPtr<IConnectionPointContainer> points;
  ComPtr<IConnectionPoint> events;
  // The conditions stop at the first failure. Without events the browser still works, and a cookie
  // of 0 marks that there is nothing to Unadvise.
  if (FAILED(
          m_browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(points.out()))) ||
      FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events.out())) ||
      FAILED(events->Advise(static_cast<IOleClientSite*>(m_site), &m_eventsCookie))) {
    KitLog().LogE(L"[WebBrowser]the browser's events cannot be received");
    m_eventsCookie = 0;
  }
  PlaceBrowser();
  return true;
}

void CWebBrowserUI::ReleaseBrowser() {
  // Detached first, so any call the browser makes while it is being torn down finds no owner.
  if (m_site != nullptr) m_site->Detach();
  if (m_browser.get() != nullptr && m_eventsCookie != 0) {
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> events;
    if (SUCCEEDED(m_browser->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(points.out()))) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events.out()))) {
      events->Unadvise(m_eventsCookie);
    }
  }
  m_eventsCookie = 0;
  m_browser.reset();
  if (m_object.get() != nullptr) {
    m_object->Close(OLECLOSE_NOSAVE);
    // After Close, the object drops its reference to the site. The control's own reference is
    // released just below.
    m_object->SetClientSite(nullptr);
  }
  m_object.reset();
  if (m_site != nullptr) m_site->Release();
  m_site = nullptr;
}

void CWebBrowserUI::NavigateBrowser() {
  // Nothing happens without a browser or an address. The address stays stored for a later
  // creation.
  if (m_browser.get() == nullptr || m_url.empty()) return;
  ScopedBstr url(m_url.c_str());
  ScopedVariant empty;
  // Only the URL is given; the optional arguments are passed as empty variants.
  const HRESULT hr = m_browser->Navigate(url.get(), empty.get(), empty.get(), empty.get(), empty.get());
  if (FAILED(hr)) KitLog().LogE(L"[WebBrowser]navigation failed: 0x%08lx", static_cast<unsigned long>(hr));
}

void CWebBrowserUI::PlaceBrowser() {
  if (m_object.get() == nullptr) return;
  const RECT rect = GetPos();
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.out())))) {
    // The same rectangle serves as position and clip, so the window covers exactly the control.
    inPlace->SetObjectRects(&rect, &rect);
  }
  // SW_SHOWNA shows the window without activating it. It is shown only when the whole chain is
  // visible and the rectangle is not empty.
  if (HWND window = GetBrowserWindow()) {
    ::ShowWindow(window, IsShownInTree() && !::IsRectEmpty(&rect) ? SW_SHOWNA : SW_HIDE);
  }
}

}  // namespace DuiLib
