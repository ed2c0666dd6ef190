// Language text table of the process, filled on the UI thread at start-up.
#include "lib_src/duilib/UILanguage.h"

#include <tinyxml.h>

#include <map>
#include <new>
#include <set>

#include "common/text_convert.h"
#include "common/xml_parse.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIResource.h"

namespace DuiLib {
namespace {

std::map<std::wstring, std::wstring>& Table() {
  static std::map<std::wstring, std::wstring> table;
  return table;
}

// Ids already reported missing: a skin built many times logs each once.
std::set<std::wstring>& ReportedMissing() {
  static std::set<std::wstring> reported;
  return reported;
}

// The id of a "%[ID]" value, or empty when the value is no reference.
std::wstring ReferencedId(const std::wstring& value) {
  if (value.size() < 4 || value.compare(0, 2, L"%[") != 0 || value.back() != L']') return std::wstring();
  std::wstring id = value.substr(2, value.size() - 3);
  for (wchar_t c : id) {
    const bool word =
        (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
    if (!word) return std::wstring();
  }
  return id;
}

const char* FindAttributeNoCase(const TiXmlElement* element, const char* name) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (_stricmp(a->Name(), name) == 0) return a->Value();
  }
  return nullptr;
}

}  // namespace

bool CLanguageTable::LoadXml(const std::string& utf8Xml) {
  TiXmlDocument doc;
  std::string problem;
  // Half a file would mix its texts with ids or with another language's.
  if (!ParseWholeXml(utf8Xml, TIXML_ENCODING_UTF8, doc, problem)) {
    KitLog().LogE(L"[CLanguageTable] language text is damaged (%s); not loaded",
                  WideFromUtf8(problem).c_str());
    return false;
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root) {
    KitLog().LogE(L"[CLanguageTable] language text holds no root element; not loaded");
    return false;
  }
  // Filled aside and swapped in: memory that runs out half-way leaves the
  // table as it was.
  std::map<std::wstring, std::wstring> table = Table();
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (_stricmp(e->Value(), "Text") != 0) continue;
    const char* id = FindAttributeNoCase(e, "id");
    const char* value = FindAttributeNoCase(e, "value");
    if (!id || !value) continue;
    table[WideFromUtf8(id)] = WideFromUtf8(value);
  }
  Table().swap(table);
  return true;
}

bool CLanguageTable::LoadFile(const std::wstring& name) {
  // Memory that runs out while the file is read counts as a damaged file.
  try {
    std::string bytes;
    if (!CResourceSource::ReadFile(name, bytes)) return false;
    return LoadXml(bytes);
  } catch (const std::bad_alloc&) {
    KitLog().LogE(L"[CLanguageTable] out of memory while reading %s; not loaded", name.c_str());
    return false;
  }
}

const std::wstring* CLanguageTable::Find(const std::wstring& id) {
  auto it = Table().find(id);
  return it == Table().end() ? nullptr : &it->second;
}

std::wstring CLanguageTable::ResolveReference(const std::wstring& value) {
  const std::wstring id = ReferencedId(value);
  if (id.empty()) return value;
  if (const std::wstring* text = Find(id)) return *text;
  if (ReportedMissing().insert(id).second) {
    KitLog().LogE(L"[CLanguageTable] no language text for %s; the skin shows the id", id.c_str());
  }
  return id;
}

void CLanguageTable::Clear() {
  Table().clear();
  ReportedMissing().clear();
}

}  // namespace DuiLib
