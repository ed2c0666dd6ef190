// Loads "error_code.json" and formats engine failure texts (UI thread).
#include "app/error_code_table.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "app/failure_texts.h"
#include "app/ui_language.h"
#include "common/config_file.h"
#include "common/json_text.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/text_convert.h"

namespace {

constexpr size_t kMessageUnits = 260;

// strtoul in base 10 (unsigned long is 32 bits on Windows): a name without
// digits, or past the 32-bit range, is refused.
// A text joined to a format, so that its "%" is shown as it is.
std::wstring EscapePercent(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    escaped += c;
    if (c == L'%') escaped += L'%';
  }
  return escaped;
}

bool ParseCode(const std::string& name, uint32_t& code) {
  static_assert(sizeof(unsigned long) == 4, "Windows' unsigned long");
  const char* begin = name.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  code = static_cast<uint32_t>(value);
  return true;
}

std::string TextOf(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return std::string();
}

}  // namespace

ErrorCodeTable LoadErrorCodeTable(const std::wstring& path, const std::wstring& language, Logger& log) {
  ErrorCodeTable table;
  std::string data;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return table;
  const ConfigFileRead read = ReadConfigFileTextWithin(path, false, kMaxErrorCodeFileBytes, data);
  if (read == ConfigFileRead::kTooLarge) {
    log.LogE(L"%s is larger than %u bytes; not read, the default texts apply", path.c_str(),
             static_cast<unsigned>(kMaxErrorCodeFileBytes));
    return table;
  }
  if (read != ConfigFileRead::kRead || data.empty()) return table;
  Json::Value root;
  std::string languageKey;
  if (!json_parse_text(data.data(), data.data() + data.size(), root) || !root.isObject() ||
      !WideToUtf8String(language, languageKey) || !root.isMember(languageKey)) {
    return table;
  }
  const Json::Value& texts = root[languageKey];
  if (!texts.isObject()) return table;
  for (const std::string& name : texts.getMemberNames()) {  // ascending byte order
    uint32_t code = 0;
    if (!ParseCode(name, code)) break;
    const std::string text = TextOf(texts[name]);
    if (!text.empty()) table[code] = text;
  }
  return table;
}

std::wstring GetErrorMessage(const ErrorCodeTable& table, uint32_t code, uint32_t step, Logger& log) {
  wchar_t message[kMessageUnits] = {};
  std::wstring text;
  const auto found = table.find(code);
  if (found == table.end() || !Utf8ToWideString(found->second, text) || text.empty()) {
    // A code the table has no text for still reads in the window's language.
    log.LogE(L"error msg empty, use default msg!");
    text = GetLanguageText(L"TIPS_DOWNLOAD_FAILED_CODE");
  }
  std::wstring format = L"%s(%lu, %u).";
  if (IsNetworkErrorCode(code)) format += L" " + EscapePercent(GetLanguageText(L"TIPS_CHECK_NETWORK"));
  FormatWide(message, kMessageUnits, format.c_str(), text.c_str(), static_cast<unsigned long>(code), step);
  return message;
}
