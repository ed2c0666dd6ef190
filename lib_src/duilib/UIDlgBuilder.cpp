// CDialogBuilder: XML skin files to control trees through TinyXML.
#include "lib_src/duilib/UIDlgBuilder.h"

#include <tinyxml.h>

#include <memory>
#include <new>

#include "common/text_convert.h"
#include "common/xml_parse.h"
#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIButton.h"
#include "lib_src/duilib/UICircleImg.h"
#include "lib_src/duilib/UIContainer.h"
#include "lib_src/duilib/UIEdit.h"
#include "lib_src/duilib/UILabel.h"
#include "lib_src/duilib/UILanguage.h"
#include "lib_src/duilib/UIList.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIProgress.h"
#include "lib_src/duilib/UIResource.h"
#include "lib_src/duilib/UIWebBrowser.h"

namespace DuiLib {
namespace {

std::wstring Wide(const char* utf8) { return utf8 ? WideFromUtf8(utf8) : std::wstring(); }

// Tag names are compared without regard to case, so "window", "Window" and "WINDOW" all match
// "Window".
bool NameIs(const TiXmlElement* element, const char* name) { return _stricmp(element->Value(), name) == 0; }

// Texts a player reads may name a language text instead of holding it.
std::wstring AttributeValue(const TiXmlAttribute* attribute) {
  const std::wstring value = Wide(attribute->Value());
  const char* name = attribute->Name();
  // Only "text" and "tooltip" (in any case) go through the language table; every other attribute
  // value is passed on as converted.
  const bool translatable = _stricmp(name, "text") == 0 || _stricmp(name, "tooltip") == 0;
  return translatable ? CLanguageTable::ResolveReference(value) : value;
}

}  // namespace

// Lowercases the name and matches it against a fixed list, so "Button" and "BUTTON" both give a
// CButtonUI; "option" and "checkbox" give the same class. An unknown name gives null, so that
// Parse can ask the callback. The caller owns the new control.
CControlUI* CDialogBuilder::CreateControlOfClass(const std::wstring& className) {
  const std::wstring name = ToLower(className);
  if (name == L"control") return new CControlUI;
  if (name == L"container") return new CContainerUI;
  if (name == L"verticallayout") return new CVerticalLayoutUI;
  if (name == L"horizontallayout") return new CHorizontalLayoutUI;
  if (name == L"label") return new CLabelUI;
  if (name == L"text") return new CTextUI;
  if (name == L"button") return new CButtonUI;
  if (name == L"option" || name == L"checkbox") return new COptionUI;
  if (name == L"edit") return new CEditUI;
  if (name == L"progress") return new CProgressUI;
  if (name == L"list") return new CListUI;
  if (name == L"circleimg") return new CCircleImgUI;
  if (name == L"webbrowser") return new CWebBrowserUI;
  return nullptr;
}

CControlUI* CDialogBuilder::Create(LPCTSTR skinFile, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
  if (!skinFile) return nullptr;
  // Memory that runs out while the skin is read or built counts as a
  // damaged skin: no tree, as for any other.
  try {
    std::string bytes;
    // A file the source cannot read gives null without a log line here.
    if (!CResourceSource::ReadFile(skinFile, bytes)) return nullptr;
    CControlUI* root = CreateFromXml(bytes, callback, manager, parent);
    // Any null from CreateFromXml is logged again here with the file name, including a damaged
    // skin already logged there and a tree that could not be added to the parent.
    if (!root) KitLog().LogE(L"[CDialogBuilder] %s holds no control tree", skinFile);
    return root;
  } catch (const std::bad_alloc&) {
    KitLog().LogE(L"[CDialogBuilder] out of memory while building %s; not built", skinFile);
    return nullptr;
  }
}

CControlUI* CDialogBuilder::CreateFromXml(const std::string& utf8Xml, IDialogBuilderCallback* callback,
                                          CPaintManagerUI* manager, CControlUI* parent) {
  TiXmlDocument doc;
  std::string problem;
  // The part before an error may be a container without its controls: a
  // window nobody can use or close.
  if (!ParseWholeXml(utf8Xml, TIXML_ENCODING_UTF8, doc, problem)) {
    KitLog().LogE(L"[CDialogBuilder] skin is damaged (%s); not built", Wide(problem.c_str()).c_str());
    return nullptr;
  }
  const TiXmlElement* top = doc.RootElement();
  if (!top) {
    KitLog().LogE(L"[CDialogBuilder] skin holds no root element; not built");
    return nullptr;
  }
  // The tree is held in a unique_ptr, so a failed add to the parent or a thrown bad_alloc deletes
  // everything built so far.
  std::unique_ptr<CControlUI> root;
  if (NameIs(top, "Window")) {
    // The window figures and fonts reach the manager before any control is parsed and reads its
    // attributes.
    ApplyWindow(top, manager);
    // Stops at the first child that parses into a control; Font children and children whose class
    // is unknown are passed over. Example: Window holding Font, Foo, VerticalLayout and Label
    // gives the VerticalLayout as root and ignores the Label.
    for (const TiXmlElement* e = top->FirstChildElement(); e && !root; e = e->NextSiblingElement()) {
      if (NameIs(e, "Font")) continue;
      root = Parse(e, callback, manager);
    }
  } else {
    root = Parse(top, callback, manager);
  }
  if (root && parent) {
    // A parent that is no container, or whose Add fails, makes the call return null, and the built
    // tree is deleted with the unique_ptr.
    auto* container = dynamic_cast<CContainerUI*>(parent);
    if (!container || !container->Add(root.get())) return nullptr;
  }
  // From here the caller, or the parent when one was given, owns the tree.
  return root.release();
}

void CDialogBuilder::ApplyWindow(const TiXmlElement* window, CPaintManagerUI* manager) {
  // Without a manager, the window attributes and the fonts are ignored.
  if (!manager) return;
  for (const TiXmlAttribute* a = window->FirstAttribute(); a; a = a->Next()) {
    const std::wstring name = ToLower(Wide(a->Name()));
    const std::wstring value = Wide(a->Value());
    // Unknown attributes are ignored.
    if (name == L"size") {
      manager->SetInitSize(ParseSize(value));
    } else if (name == L"caption") {
      manager->SetCaptionRect(ParseRect(value));
    } else if (name == L"roundcorner") {
      manager->SetRoundCorner(ParseSize(value));
    }
  }
  for (const TiXmlElement* e = window->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (!NameIs(e, "Font")) continue;
    // Absent attributes keep these defaults: id 0, size 12, an empty face, and no style.
    int id = 0;
    int size = 12;
    bool bold = false, underline = false, italic = false, isDefault = false;
    std::wstring face;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      const std::wstring name = ToLower(Wide(a->Name()));
      const std::wstring value = Wide(a->Value());
      if (name == L"id")
        id = ParseInt(value);
      else if (name == L"name")
        face = value;
      else if (name == L"size")
        size = ParseInt(value);
      else if (name == L"bold")
        bold = ParseBool(value);
      else if (name == L"underline")
        underline = ParseBool(value);
      else if (name == L"italic")
        italic = ParseBool(value);
      else if (name == L"default")
        isDefault = ParseBool(value);
    }
    // Each Font child becomes one AddFont call, in document order, even one without a face name.
    manager->AddFont(id, face, size, bold, underline, italic, isDefault);
  }
}

std::unique_ptr<CControlUI> CDialogBuilder::Parse(const TiXmlElement* element,
                                                  IDialogBuilderCallback* callback,
                                                  CPaintManagerUI* manager) {
  const std::wstring className = Wide(element->Value());
  // Built-in classes win over the callback, which is asked only for names the kit does not know.
  // Whatever either returns is owned here.
  std::unique_ptr<CControlUI> control(CreateControlOfClass(className));
  if (!control && callback) control.reset(callback->CreateControl(className.c_str()));
  if (!control) {
    KitLog().LogE(L"[CDialogBuilder] unknown control %s skipped", className.c_str());
    // The unknown element's whole subtree is skipped; the caller goes on with the next sibling.
    return nullptr;
  }
  // Scaling needs the manager while attributes are read and children added.
  control->SetManager(manager, nullptr);
  // Attributes reach the control in document order, each through its own SetAttribute.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    control->SetAttribute(Wide(a->Name()), AttributeValue(a));
  }
  auto* container = dynamic_cast<CContainerUI*>(control.get());
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    std::unique_ptr<CControlUI> child = Parse(e, callback, manager);
    if (!child) continue;
    // A child under a non-container is still built in full, then logged and deleted when `child`
    // leaves scope.
    if (!container) {
      KitLog().LogE(L"[CDialogBuilder] %s cannot hold children", className.c_str());
      continue;
    }
    // The container owns what it holds.
    if (container->Add(child.get())) (void)child.release();
  }
  // Returned even when some children were skipped.
  return control;
}

}  // namespace DuiLib
