// The XML settings store. A file that cannot be read, deciphered or parsed
// gives no document: reads return their defaults, writes fail, and the file
// on disk is left alone, so a damaged file is never replaced by a partial one.
#include "common/config.h"

#include <tinyxml.h>

#include <cstdlib>

#include "common/cmdline.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/text_convert.h"
#include "common/xml_depth.h"
#include "common/xml_key_path.h"

namespace {

constexpr char kModule[] = "CConfig";

}  // namespace

CConfig::CConfig() = default;

CConfig::CConfig(const std::wstring& fileName, bool /*unused*/) { Open(fileName, !IsDebugMode()); }

CConfig::~CConfig() = default;

void CConfig::Open(const std::wstring& fileName, bool enciphered) {
  if (fileName.find(L':') != std::wstring::npos) {
    m_path = fileName;
  } else {
    std::wstring folder;
    GetModuleDir(folder);
    m_path = PathJoin(folder, fileName);
  }
  m_enciphered = enciphered;
}

TiXmlDocument* CConfig::GetDocument(const std::wstring& path) {
  auto cached = m_documents.find(path);
  if (cached != m_documents.end()) return cached->second.get();
  if (m_damaged.count(path) != 0) return nullptr;
  std::unique_ptr<TiXmlDocument> document = FileExists(path) ? LoadDocument(path) : CreateDocument(path);
  if (!document) return nullptr;
  TiXmlDocument* result = document.get();
  m_documents[path] = std::move(document);
  return result;
}

std::unique_ptr<TiXmlDocument> CConfig::LoadDocument(const std::wstring& path) {
  std::string text;
  if (!ReadConfigFileText(path, m_enciphered, text)) {
    LogMsg(kLogE, kModule, "cannot read%s settings file %s", m_enciphered ? " or decipher" : "",
           Utf8FromWide(path).c_str());
    return nullptr;
  }
  if (text.empty()) {
    LogMsg(kLogE, kModule, "settings file %s is empty", Utf8FromWide(path).c_str());
    return nullptr;
  }
  // Damaged content stays damaged for the whole run: it is reported once.
  if (!XmlNestingWithin(text)) {
    LogMsg(kLogE, kModule, "settings file %s nests deeper than %d levels; using defaults",
           Utf8FromWide(path).c_str(), kMaxXmlNestingDepth);
    m_damaged.insert(path);
    return nullptr;
  }
  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (document->Error()) {
    LogMsg(kLogE, kModule, "settings file %s is damaged (%s at row %d); using defaults",
           Utf8FromWide(path).c_str(), document->ErrorDesc(), document->ErrorRow());
    m_damaged.insert(path);
    return nullptr;
  }
  return document;
}

std::unique_ptr<TiXmlDocument> CConfig::CreateDocument(const std::wstring& path) {
  if (FileExists(path)) return nullptr;
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  if (!SaveDocument(document.get(), path)) return nullptr;
  return document;
}

bool CConfig::SaveDocument(TiXmlDocument* document, const std::wstring& path) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  if (!document->Accept(&printer) || printer.Size() == 0) return false;
  return WriteConfigFileText(path, printer.Str(), m_enciphered);
}

bool CConfig::Lookup(const std::wstring& keyPath, std::wstring& out) {
  out.clear();
  TiXmlDocument* document = GetDocument(m_path);
  if (!document) return false;
  TiXmlElement* element = FindElementByPath(document, keyPath, false);
  if (!element) return false;
  TiXmlNode* child = element->FirstChild();
  if (child && child->ToText()) return Utf8ToWideString(child->ValueStr(), out);
  return true;
}

int32_t CConfig::GetInt(const std::wstring& keyPath, int32_t defaultValue) {
  std::wstring text;
  return Lookup(keyPath, text) ? _wtoi(text.c_str()) : defaultValue;
}

std::wstring CConfig::GetString(const std::wstring& keyPath, const std::wstring& defaultValue) {
  std::wstring text;
  return Lookup(keyPath, text) ? text : defaultValue;
}

uint64_t CConfig::GetMinNeedSize() {
  std::wstring text;
  return Lookup(L"Quillrun\\GameParam\\MinNeedSize", text) ? _wcstoui64(text.c_str(), nullptr, 10) : 0;
}

int64_t CConfig::GetVersionID() {
  std::wstring text;
  return Lookup(L"Quillrun\\Pebrix\\VersionID", text) ? _wcstoi64(text.c_str(), nullptr, 10) : 0;
}

bool CConfig::SetHasDownLoad() {
  return SetValue(L"Quillrun\\DLRecord\\HasDownLoad", StringPrintfW(L"%d", 1));
}

bool CConfig::SetSelectPath(const std::wstring& folder) {
  return SetValue(L"Quillrun\\DLRecord\\SelectPath", folder);
}

bool CConfig::SetValue(const std::wstring& keyPath, const std::wstring& text) {
  TiXmlDocument* document = GetDocument(m_path);
  if (!document) return false;
  TiXmlElement* element = FindElementByPath(document, keyPath, true);
  if (!element) return false;
  std::string utf8;
  if (!WideToUtf8String(text, utf8)) return false;
  RemoveFirstTextChild(element);
  if (!utf8.empty()) element->LinkEndChild(new TiXmlText(utf8));
  return SaveDocument(document, m_path);
}
