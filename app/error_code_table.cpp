// Loads "error_code.json" and formats engine failure texts (UI thread).
#include "app/error_code_table.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "common/config_file.h"
#include "common/json_text.h"
#include "common/format.h"
#include "common/logger.h"
#include "common/text_convert.h"

namespace {

constexpr size_t kMessageUnits = 260;

// strtoul in base 10 (unsigned long is 32 bits on Windows): a name without
// digits, or past the 32-bit range, is refused.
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
  if (found != table.end() && Utf8ToWideString(found->second, text) && !text.empty()) {
    FormatWide(message, kMessageUnits, L"%s(%lu, %u).", text.c_str(), static_cast<unsigned long>(code), step);
  } else {
    log.LogE(L"error msg empty, use default msg!");
    FormatWide(message, kMessageUnits, L"Download failed, error code(%lu, %u). Please retry again.",
               static_cast<unsigned long>(code), step);
  }
  return message;
}
