// CWebBrowserUI: address and handler bookkeeping only.
#include "lib_src/duilib/UIWebBrowser.h"

#include "lib_src/duilib/UIAttr.h"

namespace DuiLib {

LPCTSTR CWebBrowserUI::GetClass() const { return L"WebBrowserUI"; }

void CWebBrowserUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  const std::wstring key = ToLower(name);
  if (key == L"delaycreate") {
    SetDelayCreate(ParseBool(value));
  } else if (key == L"homepage" || key == L"url") {
    Navigate2(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace DuiLib
