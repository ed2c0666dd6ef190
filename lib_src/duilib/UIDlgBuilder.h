// Builds a control tree from an XML skin file of the skin source. A root
// element "Window" carries the window figures (size, caption, roundcorner)
// and "Font" children for the paint manager, and holds the root control;
// any other root element is itself the root control. Element and attribute
// names are matched without regard to case. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "lib_src/duilib/UIControl.h"

class TiXmlElement;

namespace DuiLib {

class CPaintManagerUI;

// Creates controls of element names the kit does not know.
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(LPCTSTR className) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
 public:
  // The root control (owned by the caller, or added to parent when given);
  // null when the file is missing, not XML, or names no control, or memory
  // runs out while it is read or built.
  CControlUI* Create(LPCTSTR skinFile, IDialogBuilderCallback* callback = nullptr,
                     CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
  CControlUI* CreateFromXml(const std::string& utf8Xml, IDialogBuilderCallback* callback = nullptr,
                            CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);

  static CControlUI* CreateControlOfClass(const std::wstring& className);

 private:
  void ApplyWindow(const TiXmlElement* window, CPaintManagerUI* manager);
  std::unique_ptr<CControlUI> Parse(const TiXmlElement* element, IDialogBuilderCallback* callback,
                                    CPaintManagerUI* manager);
};

}  // namespace DuiLib
