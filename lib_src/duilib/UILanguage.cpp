// Language text table of the process, filled on the UI thread at start-up.
#include "lib_src/duilib/UILanguage.h"

#include <tinyxml.h>

#include <map>

#include "common/text_convert.h"
#include "common/xml_depth.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIResource.h"

namespace DuiLib {
namespace {

std::map<std::wstring, std::wstring>& Table() {
  static std::map<std::wstring, std::wstring> table;
  return table;
}

const char* FindAttributeNoCase(const TiXmlElement* element, const char* name) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (_stricmp(a->Name(), name) == 0) return a->Value();
  }
  return nullptr;
}

}  // namespace

bool CLanguageTable::LoadXml(const std::string& utf8Xml) {
  if (!XmlNestingWithin(utf8Xml)) {
    KitLog().LogE(L"[CLanguageTable] language text nests deeper than %d levels; not loaded",
                  kMaxXmlNestingDepth);
    return false;
  }
  TiXmlDocument doc;
  doc.Parse(utf8Xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (_stricmp(e->Value(), "Text") != 0) continue;
    const char* id = FindAttributeNoCase(e, "id");
    const char* value = FindAttributeNoCase(e, "value");
    if (!id || !value) continue;
    Table()[WideFromUtf8(id)] = WideFromUtf8(value);
  }
  return true;
}

bool CLanguageTable::LoadFile(const std::wstring& name) {
  std::string bytes;
  if (!CResourceSource::ReadFile(name, bytes)) return false;
  return LoadXml(bytes);
}

const std::wstring* CLanguageTable::Find(const std::wstring& id) {
  auto it = Table().find(id);
  return it == Table().end() ? nullptr : &it->second;
}

void CLanguageTable::Clear() { Table().clear(); }

}  // namespace DuiLib
