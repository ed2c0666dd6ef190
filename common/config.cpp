// The XML settings store. A file that cannot be read, deciphered or parsed
// whole, or is larger than any settings file, gives no document: reads
// return their defaults, writes fail, and the file on disk is left alone, so
// a damaged file is never replaced by a partial one.
// A blank file holds nothing: reads give the defaults and leave it as it is;
// the first write replaces it, as it would create a missing file. White
// space at either end of a value is layout (a file edited by hand may hold a
// value on an indented line of its own) and is not read; inside a value it
// is data and is kept exactly.
#include "common/config.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <utility>

#include "common/cmdline.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/saturating.h"
#include "common/string_util.h"
#include "common/text_convert.h"
#include "common/xml_key_path.h"
#include "common/xml_parse.h"

namespace {

constexpr char kModule[] = "CConfig";
// The download record of "Local.xml".
constexpr wchar_t kHasDownLoadKey[] = L"Quillrun\\DLRecord\\HasDownLoad";
constexpr wchar_t kSelectPathKey[] = L"Quillrun\\DLRecord\\SelectPath";

// White space as TinyXML tells it.
bool IsWhiteSpaceFrom(const std::string& text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Nothing but white space after an optional UTF-8 byte order mark.
bool IsBlankFile(const std::string& text) {
  return IsWhiteSpaceFrom(text, text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
}

// The document the store starts every file with: the declaration alone.
std::unique_ptr<TiXmlDocument> DeclarationOnly() {
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  return document;
}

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
  const ConfigFileRead read = ReadConfigFileTextWithin(path, m_enciphered, kMaxSettingsFileBytes, text);
  // Damaged content stays damaged for the whole run: it is reported once.
  if (read == ConfigFileRead::kTooLarge) {
    LogMsg(kLogE, kModule, "settings file %s is larger than %u bytes; using defaults",
           Utf8FromWide(path).c_str(), static_cast<unsigned>(kMaxSettingsFileBytes));
    m_damaged.insert(path);
    return nullptr;
  }
  if (read == ConfigFileRead::kUndecipherable) {
    LogMsg(kLogE, kModule, "settings file %s cannot be deciphered; using defaults",
           Utf8FromWide(path).c_str());
    m_damaged.insert(path);
    return nullptr;
  }
  // Not read (held open elsewhere, say): tried again at the next lookup.
  if (read != ConfigFileRead::kRead) {
    LogMsg(kLogE, kModule, "cannot read settings file %s", Utf8FromWide(path).c_str());
    return nullptr;
  }
  if (IsBlankFile(text)) {
    LogMsg(kLogE, kModule, "settings file %s is blank; using defaults", Utf8FromWide(path).c_str());
    return DeclarationOnly();
  }
  // Condensing is TinyXML's default and a process-wide setting; the kit's
  // skin and language readers take only attribute values, which it never
  // condenses, so keeping white space changes nothing for them.
  TiXmlBase::SetCondenseWhiteSpace(false);
  auto document = std::make_unique<TiXmlDocument>();
  std::string problem;
  // A document without a root element is kept: the store writes one itself
  // (the declaration alone) when it creates a file, and whatever such a
  // file holds besides stays in the document and is saved again.
  if (!ParseWholeXml(std::move(text), TIXML_ENCODING_UNKNOWN, *document, problem)) {
    LogMsg(kLogE, kModule, "settings file %s is damaged (%s); using defaults", Utf8FromWide(path).c_str(),
           problem.c_str());
    m_damaged.insert(path);
    return nullptr;
  }
  return document;
}

std::unique_ptr<TiXmlDocument> CConfig::CreateDocument(const std::wstring& path) {
  if (FileExists(path)) return nullptr;
  std::unique_ptr<TiXmlDocument> document = DeclarationOnly();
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
  if (!child || !child->ToText()) return true;
  std::wstring text;
  if (!Utf8ToWideString(child->ValueStr(), text)) return false;
  out = TrimWhiteSpace(text);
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

uint64_t CConfig::GetMinNeedBytes() { return SaturatingMultiply(GetMinNeedSize(), 1024); }

int64_t CConfig::GetVersionID() {
  std::wstring text;
  return Lookup(L"Quillrun\\Pebrix\\VersionID", text) ? _wcstoi64(text.c_str(), nullptr, 10) : 0;
}

bool CConfig::SetHasDownLoad() { return SetValue(kHasDownLoadKey, StringPrintfW(L"%d", 1)); }

bool CConfig::SetSelectPath(const std::wstring& folder) { return SetValue(kSelectPathKey, folder); }

bool CConfig::SetDownloadRecord(const std::wstring& folder) {
  return SetValues({{kHasDownLoadKey, StringPrintfW(L"%d", 1)}, {kSelectPathKey, folder}});
}

bool CConfig::SetValue(const std::wstring& keyPath, const std::wstring& text) {
  return SetValues({{keyPath, text}});
}

bool CConfig::SetValues(const std::vector<std::pair<std::wstring, std::wstring>>& values) {
  TiXmlDocument* document = GetDocument(m_path);
  if (!document) return false;
  // Every text is converted before the document changes: nothing half set.
  std::vector<std::string> texts;
  for (const auto& value : values) {
    std::string utf8;
    if (!WideToUtf8String(value.second, utf8)) return false;
    texts.push_back(utf8);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    TiXmlElement* element = FindElementByPath(document, values[i].first, true);
    if (!element) return false;
    RemoveFirstTextChild(element);
    // White space alone reads back as an empty value: nothing is stored.
    if (!IsWhiteSpaceFrom(texts[i], 0)) element->LinkEndChild(new TiXmlText(texts[i]));
  }
  return SaveDocument(document, m_path);
}
