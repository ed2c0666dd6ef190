// The page's window.external in a CWebBrowserUI: a method the script calls,
// window.external.<name>(data), becomes a call of the callback with the name
// and the first argument as text, when its owner accepts the name. Other
// names are unknown, so a page cannot grow the table of ids. UI thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

namespace DuiLib {

class CWebBrowserExternal final : public IDispatch {
 public:
  using Callback = std::function<void(const std::wstring& command, const std::wstring& data)>;
  using NameFilter = std::function<bool(const std::wstring& name)>;

  CWebBrowserExternal(NameFilter accepts, Callback callback);
  CWebBrowserExternal(const CWebBrowserExternal&) = delete;
  CWebBrowserExternal& operator=(const CWebBrowserExternal&) = delete;

  // No further call reaches the callback.
  void Detach() {
    m_accepts = nullptr;
    m_callback = nullptr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

 private:
  ~CWebBrowserExternal() = default;

  DISPID IdOf(const std::wstring& name);
  void Call(DISPID id, const DISPPARAMS* params);

  LONG m_refs = 1;
  NameFilter m_accepts;
  Callback m_callback;
  std::vector<std::wstring> m_names;  // accepted names; a method's id is its index plus one
};

// The text of a variant as events and script calls pass it (by reference
// or by value); empty when it converts to no text.
std::wstring VariantText(const VARIANT* value);

}  // namespace DuiLib
