// window.external of the kit's browser control.
#include "lib_src/duilib/UIWebBrowserExternal.h"

#include <oleauto.h>

#include <exception>

#include "common/com_owners.h"
#include "lib_src/duilib/UILog.h"

namespace DuiLib {

// A by-reference variant is followed recursively. Anything else is converted to a BSTR, so a
// number 42 becomes "42". The length comes from SysStringLen, which keeps embedded NULs.
std::wstring VariantText(const VARIANT* value) {
  if (value == nullptr) return std::wstring();
  if (V_VT(value) == (VT_BYREF | VT_VARIANT)) return VariantText(V_VARIANTREF(value));
  ScopedVariant text;
  if (FAILED(VariantChangeType(text.get(), const_cast<VARIANT*>(value), 0, VT_BSTR))) return std::wstring();
  const BSTR bstr = V_BSTR(text.get());
  return bstr ? std::wstring(bstr, SysStringLen(bstr)) : std::wstring();
}

CWebBrowserExternal::CWebBrowserExternal(NameFilter accepts, Callback callback)
    : m_accepts(std::move(accepts)), m_callback(std::move(callback)) {}

STDMETHODIMP CWebBrowserExternal::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only IUnknown and IDispatch are offered; both get the same pointer.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserExternal::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CWebBrowserExternal::Release() {
  const LONG left = InterlockedDecrement(&m_refs);
  // The count starts at 1 for the creator, and the object deletes itself when the last reference
  // goes.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CWebBrowserExternal::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CWebBrowserExternal::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

// The script engine calls in from its own code: nothing may unwind into it.
STDMETHODIMP CWebBrowserExternal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Every id is first set to unknown, so a caller never reads an unset entry.
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  // Only the method is named; argument names are not supported.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (names[0] == nullptr) return DISP_E_UNKNOWNNAME;
  try {
    ids[0] = IdOf(names[0]);
  } catch (...) {
    ids[0] = DISPID_UNKNOWN;
    return E_OUTOFMEMORY;
  }
  // A call with count 2 (a method and one argument name) fails even when the method is known.
  return ids[0] != DISPID_UNKNOWN && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

// Ids are stable: the first accepted name gets 1, the next 2, and so on, and a repeated name
// reuses its id. Rejected names are never stored. A known name still gets its id after Detach, but
// Call then returns without doing anything.
DISPID CWebBrowserExternal::IdOf(const std::wstring& name) {
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (m_names[i] == name) return static_cast<DISPID>(i + 1);
  }
  if (!m_accepts || !m_accepts(name)) return DISPID_UNKNOWN;
  m_names.push_back(name);
  return static_cast<DISPID>(m_names.size());
}

STDMETHODIMP CWebBrowserExternal::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO*, UINT*) {
  // Ids outside 1..size are refused, for example 0 or DISPID_UNKNOWN (-1).
  if (id < 1 || static_cast<size_t>(id) > m_names.size()) return DISP_E_MEMBERNOTFOUND;
  // Property gets and puts are refused; only method calls reach the callback.
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  // The result is left empty: a script call never gets a value back.
  if (result != nullptr) VariantInit(result);
  try {
    Call(id, params);
  } catch (const std::exception& e) {
    KitLog().LogE(L"[WebBrowser]script call %ld failed: %S", static_cast<long>(id), e.what());
  } catch (...) {
    KitLog().LogE(L"[WebBrowser]script call %ld failed", static_cast<long>(id));
  }
  // S_OK even when the callback threw; the failure is only logged.
  return S_OK;
}

void CWebBrowserExternal::Call(DISPID id, const DISPPARAMS* params) {
  if (!m_callback) return;
  // Arguments arrive last first: the first argument is the last entry.
  std::wstring data;
  // Only the first argument is passed on. With no arguments the data is empty, and further
  // arguments are ignored.
  if (params != nullptr && params->cArgs > 0 && params->rgvarg != nullptr)
    data = VariantText(&params->rgvarg[params->cArgs - 1]);
  const Callback callback = m_callback;  // the page may close the control from inside
  // The name is copied as well, before the callback runs.
  const std::wstring name = m_names[static_cast<size_t>(id) - 1];
  callback(name, data);
}

}  // namespace DuiLib
