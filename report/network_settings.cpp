// The service host settings from "Quillrun.xml"; UI thread (the reporter's
// start-up).
#include "report/network_settings.h"

#include "common/config.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

// Drops spaces, tabs and line breaks at both ends and returns UTF-8: "  host:8001\r\n" becomes
// "host:8001", and a blank or all-white value becomes "".
std::string Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return "";
  const size_t last = text.find_last_not_of(L" \t\r\n");
  std::string utf8;
  WideToUtf8String(text.substr(first, last - first + 1), utf8);
  return utf8;
}

// An empty path stays empty; otherwise the result is the absolute form, or the path as given when
// MakeAbsolutePath fails.
std::string AbsoluteCaFile(const std::wstring& path) {
  if (path.empty()) return "";
  wchar_t absolute[kPathUnits] = {};
  std::string utf8;
  WideToUtf8String(MakeAbsolutePath(path.c_str(), absolute) ? absolute : path.c_str(), utf8);
  return utf8;
}

}  // namespace

NetworkSettings ReadNetworkSettings(CConfig& config) {
  NetworkSettings settings;
  settings.report_host = Trimmed(config.GetString(L"Quillrun\\Network\\ReportHost", L""));
  settings.short_link_host = Trimmed(config.GetString(L"Quillrun\\Network\\ShortLinkHost", L""));
  settings.qos_host = Trimmed(config.GetString(L"Quillrun\\Network\\QosHost", L""));
  std::wstring caFile;
  // Trimmed yields UTF-8, so the path is turned back into wide text before it is resolved.
  Utf8ToWideString(Trimmed(config.GetString(L"Quillrun\\Network\\CaFile", L"")), caFile);
  settings.ca_file = AbsoluteCaFile(caFile);
  return settings;
}

// Opens "Quillrun.xml" and reads it through the overload above.
NetworkSettings ReadNetworkSettings() {
  CConfig config(L"Quillrun.xml");
  return ReadNetworkSettings(config);
}
