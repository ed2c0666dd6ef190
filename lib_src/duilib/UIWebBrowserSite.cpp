// The site of the system's web browser object in the kit's browser control.
#include "lib_src/duilib/UIWebBrowserSite.h"

#include <exdispid.h>

#include <exception>

#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIWebBrowser.h"
#include "lib_src/duilib/UIWebBrowserExternal.h"

namespace DuiLib {

namespace {

// The argument at position `index` in the event's own order (the array
// holds them last first).
const VARIANT* Argument(const DISPPARAMS& params, UINT index) {
  if (params.rgvarg == nullptr || index >= params.cArgs) return nullptr;
  // With cArgs 7, index 6 (the last in event order) is rgvarg[0], and index 0 is rgvarg[6].
  return &params.rgvarg[params.cArgs - 1 - index];
}

// A by-reference variant is followed once. A missing or unconvertible argument gives 0.
long ArgumentLong(const DISPPARAMS& params, UINT index) {
  const VARIANT* value = Argument(params, index);
  if (value != nullptr && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (value == nullptr) return 0;
  ScopedVariant number;
  if (FAILED(VariantChangeType(number.get(), const_cast<VARIANT*>(value), 0, VT_I4))) return 0;
  return V_I4(number.get());
}

// A cancel flag handed to the handler and written back to the browser.
void ReportCancel(const DISPPARAMS& params, UINT index, bool cancel) {
  const VARIANT* value = Argument(params, index);
  // Written only when the argument is a by-reference bool with a non-null target. Anything else
  // leaves the browser's flag untouched.
  if (value != nullptr && V_VT(value) == (VT_BYREF | VT_BOOL) && V_BOOLREF(value) != nullptr) {
    *V_BOOLREF(value) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  }
}

}  // namespace

// The filter reads m_owner.command at call time, so once the owner is emptied by Detach, no name
// is accepted.
CWebBrowserSite::CWebBrowserSite(WebBrowserSiteOwner owner)
    : m_owner(std::move(owner)),
      m_external(new CWebBrowserExternal(
          [this](const std::wstring& name) { return m_owner.command && m_owner.command(name); },
          [this](const std::wstring& command, const std::wstring& data) {
            // A copy: the call may end the control, and with it this site.
            const auto script = m_owner.script;
            if (script) script(command, data);
          })) {}

CWebBrowserSite::~CWebBrowserSite() {
  // The page may keep window.external longer than the site lives.
  m_external->Detach();
}

void CWebBrowserSite::Detach() {
  // Empties every owner callback. Later calls get no window, a zero rectangle and no handler.
  m_owner = WebBrowserSiteOwner();
  m_external->Detach();
}

HWND CWebBrowserSite::Window() const { return m_owner.window ? m_owner.window() : nullptr; }

STDMETHODIMP CWebBrowserSite::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // One object serves all these interfaces. Each cast yields the pointer of that base class, and
  // the reference is taken only on success.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
    *out = static_cast<IDocHostUIHandler*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
    *out = static_cast<DWebBrowserEvents2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserSite::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CWebBrowserSite::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CWebBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::GetContainer(IOleContainer** out) {
  if (out != nullptr) *out = nullptr;
  // There is no container, so the browser gets no object to enumerate.
  return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserSite::GetWindow(HWND* out) {
  if (out == nullptr) return E_POINTER;
  *out = Window();
  // E_FAIL when there is no window, for example after Detach.
  return *out != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP CWebBrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame == nullptr || document == nullptr || pos == nullptr || clip == nullptr || info == nullptr) {
    return E_POINTER;
  }
  // The frame out-parameter carries a reference of its own. A null document means the frame also
  // serves as the document window.
  AddRef();
  *frame = static_cast<IOleInPlaceFrame*>(this);
  *document = nullptr;
  // A zero rectangle once the owner is detached.
  const RECT rect = m_owner.rect ? m_owner.rect() : RECT{0, 0, 0, 0};
  *pos = rect;
  *clip = rect;
  info->fMDIApp = FALSE;
  info->hwndFrame = Window();
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  // No 3D border around the page.
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DIALOG;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::GetOptionKeyPath(LPOLESTR* out, DWORD) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::GetDropTarget(IDropTarget*, IDropTarget** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

// Every call hands out the same external object with one more reference.
STDMETHODIMP CWebBrowserSite::GetExternal(IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  *out = m_external.get();
  (*out)->AddRef();
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out != nullptr) *out = nullptr;
  // S_FALSE with a null output leaves the address unchanged; FilterDataObject below follows the
  // same rule.
  return S_FALSE;
}

STDMETHODIMP CWebBrowserSite::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out != nullptr) *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP CWebBrowserSite::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) {
  // The browser calls in from its own code: nothing may unwind into it.
  try {
    // The handler is looked up on each event. One that is gone gets nothing, and the shared_ptr
    // keeps a live one alive until the dispatch ends.
    const std::shared_ptr<CWebBrowserEventHandler> handler =
        m_owner.handler ? m_owner.handler() : std::shared_ptr<CWebBrowserEventHandler>();
    if (params == nullptr) return S_OK;
    if (handler == nullptr) {
      // Nobody to ask: a page never opens a browser window of its own.
      if (id == DISPID_NEWWINDOW2 || id == DISPID_NEWWINDOW3) ReportCancel(*params, 1, true);
      return S_OK;
    }
    DispatchEvent(*handler, id, *params);
  } catch (const std::exception& e) {
    KitLog().LogE(L"[WebBrowser]event %ld failed: %S", static_cast<long>(id), e.what());
  } catch (...) {
    KitLog().LogE(L"[WebBrowser]event %ld failed", static_cast<long>(id));
  }
  return S_OK;
}

void CWebBrowserSite::DispatchEvent(CWebBrowserEventHandler& handler, DISPID id, const DISPPARAMS& params) {
  // Starts false, so a handler that leaves it alone lets the action go ahead. It is written back
  // after the call.
  bool cancel = false;
  switch (id) {
    case DISPID_BEFORENAVIGATE2:  // (frame, url, flags, target, post data, headers, cancel)
      handler.BeforeNavigate2(VariantText(Argument(params, 1)), cancel);
      // Index 6 is the seventh argument in event order, the cancel flag.
      ReportCancel(params, 6, cancel);
      break;
    case DISPID_NAVIGATEERROR:  // (frame, url, target, status, cancel)
      handler.NavigateError(VariantText(Argument(params, 1)), ArgumentLong(params, 3), cancel);
      ReportCancel(params, 4, cancel);
      break;
    case DISPID_NEWWINDOW2:  // (new browser out, cancel)
      // This older event carries no address, so the handler gets an empty one.
      handler.NewWindow(std::wstring(), cancel);
      ReportCancel(params, 1, cancel);
      break;
    case DISPID_NEWWINDOW3:  // (new browser out, cancel, flags, opener's url, url)
      // Index 4 is the address of the window asked for.
      handler.NewWindow(VariantText(Argument(params, 4)), cancel);
      ReportCancel(params, 1, cancel);
      break;
    case DISPID_NAVIGATECOMPLETE2:  // (frame, url)
      handler.NavigateComplete2(VariantText(Argument(params, 1)));
      break;
    case DISPID_DOCUMENTCOMPLETE:  // (frame, url)
      handler.DocumentComplete(VariantText(Argument(params, 1)));
      break;
    case DISPID_PROGRESSCHANGE:  // (progress, maximum)
      // Both values arrive as numbers and default to 0 when they cannot be converted.
      handler.ProgressChange(ArgumentLong(params, 0), ArgumentLong(params, 1));
      break;
    case DISPID_TITLECHANGE:  // (title)
      handler.TitleChange(VariantText(Argument(params, 0)));
      break;
    // Every other event is ignored.
    default:
      break;
  }
}

}  // namespace DuiLib
