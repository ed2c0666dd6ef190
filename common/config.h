// CConfig: a settings store over one XML file, read and written through key
// paths such as L"Quillrun\\GameParam\\IsLauncher" with caller-given
// defaults. Plain or enciphered on disk. Documents are loaded on first use
// and kept until the store is destroyed; every successful write saves the
// whole file. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;

// No settings file comes near this ("Local.xml" holds under a kilobyte); a
// larger one counts as damaged and is not read.
constexpr uint32_t kMaxSettingsFileBytes = 1024 * 1024;

class CConfig {
 public:
  CConfig();
  // Enciphered unless debug mode is on; the second argument is not used.
  explicit CConfig(const std::wstring& fileName, bool unused = false);
  ~CConfig();
  CConfig(const CConfig&) = delete;
  CConfig& operator=(const CConfig&) = delete;

  // A name holding ':' is a full path; any other lies beside the module.
  void Open(const std::wstring& fileName, bool enciphered);

  // Values are read without blanks, tabs and line breaks at either end.
  // A key present without text reads as 0 / the empty text, not the default.
  int32_t GetInt(const std::wstring& keyPath, int32_t defaultValue);
  std::wstring GetString(const std::wstring& keyPath, const std::wstring& defaultValue);
  uint64_t GetMinNeedSize();   // Quillrun\GameParam\MinNeedSize, 0 when missing
  uint64_t GetMinNeedBytes();  // the same KiB in bytes, stopping at the largest value
  int64_t GetVersionID();      // Quillrun\Pebrix\VersionID, 0 when missing

  bool SetHasDownLoad();
  bool SetSelectPath(const std::wstring& folder);
  // HasDownLoad and SelectPath in one save: apart, a failure between them
  // would leave the flag pointing at the default folder.
  bool SetDownloadRecord(const std::wstring& folder);
  // False when the file cannot be read or written; an empty text removes the
  // element's text but keeps the element.
  bool SetValue(const std::wstring& keyPath, const std::wstring& text);
  // False when the file cannot be read or the key is missing.
  bool Lookup(const std::wstring& keyPath, std::wstring& out);

  const std::wstring& path() const { return m_path; }
  bool enciphered() const { return m_enciphered; }

 private:
  TiXmlDocument* GetDocument(const std::wstring& path);
  std::unique_ptr<TiXmlDocument> LoadDocument(const std::wstring& path);
  std::unique_ptr<TiXmlDocument> CreateDocument(const std::wstring& path);
  bool SaveDocument(TiXmlDocument* document, const std::wstring& path);
  // Sets each key path's text, then saves the file once.
  bool SetValues(const std::vector<std::pair<std::wstring, std::wstring>>& values);

  std::wstring m_path;
  bool m_enciphered = false;
  std::map<std::wstring, std::unique_ptr<TiXmlDocument>> m_documents;
  // Files read but not deciphered or parsed: not read again, so the error is
  // logged once.
  std::set<std::wstring> m_damaged;
};
