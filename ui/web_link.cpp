// Opening web links through the shell. UI thread.
#include "ui/web_link.h"

#include <windows.h>

#include <cwctype>

#include "app/ui_seams.h"
#include "common/logger.h"
#include "common/string_util.h"

namespace {

Logger& Log() {
  static Logger log("WebLink");
  return log;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != L'\0'; ++i) {
    if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebUrl(const std::wstring& url) {
  size_t hostStart = 0;
  if (StartsWithNoCase(url, L"http://")) {
    hostStart = 7;
  } else if (StartsWithNoCase(url, L"https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  if (hostStart >= url.size()) return false;
  const wchar_t first = url[hostStart];
  if (first == L'/' || first == L'\\') return false;
  // A URL holds no spaces, quotes or control characters; the browser's
  // command line would split or reinterpret one that does.
  for (const wchar_t c : url) {
    if (c <= L' ' || c == L'"' || c == 0x7F) return false;
  }
  return true;
}

bool OpenWebLink(const std::wstring& setting) {
  // A link laid out by hand may stand on a line of its own in the settings.
  const std::wstring url = TrimWhiteSpace(setting);
  if (!IsWebUrl(url)) {
    Log().LogE(L"[OpenWebLink] not an http or https URL, not opened: \"%s\"", setting.c_str());
    return false;
  }
  // The result is not checked: the browser reports its own failures.
  StartProcess(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}
