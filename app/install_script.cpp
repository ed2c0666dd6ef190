// Fills the engine's install script from its template (UI thread).
#include "app/install_script.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <io.h>
#include <algorithm>
#include <memory>

#include "app/session_params.h"
#include "bus/comm_center.h"
#include "common/json_text.h"
#include "bus/repo_messages.h"
#include "common/config.h"
#include "common/logger.h"
#include "common/string_util.h"
#include "common/text_convert.h"

namespace {

// The template's file name, looked for in the executable's folder by ReadInstallScriptTemplate.
constexpr wchar_t kScriptFileName[] = L"install_script.dat";
// The launcher's file name used when the manager gives none and the configuration has no ExeName
// setting.
constexpr wchar_t kDefaultLauncherName[] = L"launcher.exe";

// The text as it may stand between the quotes of a JSON string.
std::string JsonEscaped(const std::string& value) {
  // json_compact_text writes the quoted string and then a line break, so the first byte and the
  // last two are cut. For ab the text is 5 bytes (quote, a, b, quote, newline), and substr(1, 2)
  // keeps ab with any escapes inside it intact.
  const std::string quoted = json_compact_text(Json::Value(value));  // "\"...\"\n"
  return quoted.substr(1, quoted.size() - 3);
}

// Every ".exe" the name holds, left out in one pass from the left.
std::string WithoutExeSuffixes(std::string name) {
  // For example, launcher.exe gives launcher, which fills the %exe_name% placeholder.
  ReplaceAll(name, ".exe", "");
  return name;
}

// Placeholder values are UTF-8 text, so each wide setting is converted once it is read.
std::string SettingUtf8(CConfig& config, const wchar_t* key, const wchar_t* defaultValue) {
  std::string text;
  WideToUtf8String(config.GetString(key, defaultValue), text);
  return text;
}

// The version id from the repository-info service's answer. An empty id lets
// MakeInstallScriptValues fall back to the configured version.
std::string RepoVersion() {
  auto query = std::make_shared<i_service_get_repo_info>();
  invoke_service(query);
  return query->repo_info.version_id;
}

// Ties a placeholder's literal text to the InstallScriptValues member that replaces it. One table
// drives both the escaping and the matching in FillInstallScript.
struct Placeholder {
  const char* name;
  const std::string InstallScriptValues::*value;
};

// No name here is a prefix of another, so the first match found at a '%' is the only one possible
// and the table's order does not change the result.
const Placeholder kPlaceholders[] = {
    {"%exe_path%", &InstallScriptValues::exe_path}, {"%app_name%", &InstallScriptValues::app_name},
    {"%exe_name%", &InstallScriptValues::exe_name}, {"%company%", &InstallScriptValues::company},
    {"%version%", &InstallScriptValues::version},
};

}  // namespace

// A product that is not itself the launcher keeps it in the "launcher" sub-folder. For example,
// exe_name launcher.exe with is_launcher false gives exe_path launcher\launcher.exe and exe_name
// launcher. A non-empty repository version wins over the setting.
InstallScriptValues MakeInstallScriptValues(const InstallScriptInputs& inputs) {
  InstallScriptValues values;
  values.exe_path = (inputs.is_launcher ? std::string() : std::string("launcher\\")) + inputs.exe_name;
  values.app_name = inputs.app_name;
  values.exe_name = WithoutExeSuffixes(inputs.exe_name);
  values.company = inputs.company;
  values.version = inputs.repo_version.empty() ? inputs.setting_version : inputs.repo_version;
  return values;
}

bool FillInstallScript(const std::string& script, const InstallScriptValues& values, size_t maxBytes,
                       std::string& out) {
  // Cleared first, so every false return leaves `out` empty.
  out.clear();
  // Each value is escaped once, however often its placeholder occurs.
  std::string escaped[sizeof(kPlaceholders) / sizeof(kPlaceholders[0])];
  for (size_t i = 0; i < sizeof(kPlaceholders) / sizeof(kPlaceholders[0]); ++i) {
    escaped[i] = JsonEscaped(values.*kPlaceholders[i].value);
  }
  // Only a hint: values can make the text longer or shorter than the template.
  out.reserve(std::min(script.size(), maxBytes));
  size_t pos = 0;
  // Scanning moves through `script` only, never through `out`, so text brought in by a value is
  // never searched again. A '%' that starts no known name is copied as a single byte.
  while (pos < script.size()) {
    const std::string* value = nullptr;
    size_t taken = 1;
    if (script[pos] == '%') {
      for (size_t i = 0; i < sizeof(kPlaceholders) / sizeof(kPlaceholders[0]); ++i) {
        const std::string name = kPlaceholders[i].name;
        if (script.compare(pos, name.size(), name) == 0) {
          value = &escaped[i];
          taken = name.size();
          break;
        }
      }
    }
    // Checked before each piece is added: a long value repeated many times
    // is refused at the bound, not after it was built.
    const size_t pieceBytes = value ? value->size() : 1;
    // Every earlier append passed this test, so out.size() never exceeds maxBytes and the
    // subtraction cannot wrap. For example, maxBytes 10, out.size() 8 and a 3-byte value give 3 >
    // 2, so the fill fails.
    if (pieceBytes > maxBytes - out.size()) {
      out.clear();
      return false;
    }
    if (value) {
      out += *value;
    } else {
      out += script[pos];
    }
    pos += taken;
  }
  return true;
}

std::string DropGameInstallPathEntries(const std::string& script) {
  Json::Value root;
  // Text that does not parse, or has a different shape, is handed back byte for byte.
  if (!json_parse_text(script.data(), script.data() + script.size(), root)) return script;
  if (!root.isObject() || !root.isMember("script_content")) return script;
  Json::Value& content = root["script_content"];
  if (!content.isObject() || !content.isMember("reg")) return script;
  const Json::Value& reg = content["reg"];
  if (!reg.isArray() || reg.empty()) return script;

  Json::Value kept(Json::arrayValue);
  bool dropped = false;
  for (const Json::Value& entry : reg) {
    // isConvertibleTo also accepts numbers, booleans and null. The comparison with the text
    // GameInstallPath is what decides which entries are dropped.
    const bool isGamePath = entry.isObject() && entry.isMember("reg_key") &&
                            entry["reg_key"].isConvertibleTo(Json::stringValue) &&
                            entry["reg_key"].asString() == "GameInstallPath";
    if (isGamePath) {
      dropped = true;
    } else {
      kept.append(entry);
    }
  }
  // Nothing dropped means no rewrite, so the filled text keeps its own layout.
  if (!dropped) return script;
  content["reg"] = kept;
  return json_compact_text(root);
}

InstallScriptRead ReadInstallScriptTemplate(const std::wstring& exeDir, Logger& log, std::string& text) {
  text.clear();
  const std::wstring path = exeDir + L"\\" + kScriptFileName;
  // A missing template is the ordinary case of no script, so it is logged only at the T level.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    log.LogT(L"GetInstallScript, script not exist[%s]", exeDir.c_str());
    return InstallScriptRead::kNone;
  }
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    const DWORD error = GetLastError();
    log.LogE(L"open install script file failed , path: %s, err code :%d", path.c_str(),
             static_cast<int>(error));
    return InstallScriptRead::kNone;
  }
  // The file is closed on every return below.
  std::unique_ptr<FILE, int (*)(FILE*)> owner(file, &fclose);
  // Sized before it is read: the file may be of any size, and a template
  // larger than the engine takes cannot become a script it takes.
  const long long size = _filelengthi64(_fileno(file));
  if (size < 0) {
    const int error = errno;
    log.LogE(L"install script size unknown, path: %s, errno :%d", path.c_str(), error);
    return InstallScriptRead::kNone;
  }
  if (static_cast<unsigned long long>(size) > kInstallScriptTemplateMaxBytes) {
    log.LogE(L"install script too long[%s holds %I64u bytes, a template may hold at most %u]: not read",
             path.c_str(), static_cast<unsigned long long>(size),
             static_cast<unsigned>(kInstallScriptTemplateMaxBytes));
    return InstallScriptRead::kTooLong;
  }
  // size counts the raw bytes, line breaks included, so the bound applies to what the file holds,
  // not to what is kept of it.
  char buffer[4096];
  size_t count;
  size_t total = 0;
  while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0) {
    // A file that grows while it is read is held to the same bound.
    total += count;
    if (total > kInstallScriptTemplateMaxBytes) {
      log.LogE(L"install script too long[%s grew past %u bytes while read]: not read", path.c_str(),
               static_cast<unsigned>(kInstallScriptTemplateMaxBytes));
      // Drops the part already kept, so kTooLong never comes with partial text.
      text.clear();
      return InstallScriptRead::kTooLong;
    }
    for (size_t i = 0; i < count; ++i) {
      if (buffer[i] != '\n' && buffer[i] != '\r') text += buffer[i];
    }
  }
  return InstallScriptRead::kRead;
}

InstallScriptRead BuildInstallScript(const std::wstring& exeDir, CConfig& config,
                                     const std::string& managerExeName, bool isLauncher, Logger& log,
                                     std::string& script) {
  script.clear();
  const InstallScriptRead read = ReadInstallScriptTemplate(exeDir, log, script);
  if (read != InstallScriptRead::kRead) return read;
  // An empty template stays kRead with no script: no filling and no version query.
  if (script.empty()) return InstallScriptRead::kRead;

  InstallScriptInputs inputs;
  inputs.is_launcher = isLauncher;
  // The manager's name wins over the configured one.
  inputs.exe_name = managerExeName.empty()
                        ? SettingUtf8(config, L"Quillrun\\GameParam\\ExeName", kDefaultLauncherName)
                        : managerExeName;
  inputs.app_name = SettingUtf8(config, L"Quillrun\\Product\\ProductName", L"");
  inputs.company = SettingUtf8(config, L"Quillrun\\Product\\CompanyName", L"");
  inputs.setting_version = SettingUtf8(config, L"Quillrun\\GameParam\\GameVerson", L"1.0.0.0");
  inputs.repo_version = RepoVersion();
  // Only a launcher's script may still shrink after filling (the filter
  // compacts it); its filling is bounded by the template's cap instead.
  const size_t fillBound = isLauncher ? kInstallScriptTemplateMaxBytes : kInstallScriptMaxBytes;
  std::string filled;
  if (!FillInstallScript(script, MakeInstallScriptValues(inputs), fillBound, filled)) {
    log.LogE(
        L"install script too long[more than %u bytes once filled, the engine takes at most %u]: no "
        L"session started",
        static_cast<unsigned>(fillBound), static_cast<unsigned>(kInstallScriptMaxBytes));
    script.clear();
    return InstallScriptRead::kTooLong;
  }
  script = isLauncher ? DropGameInstallPathEntries(filled) : std::move(filled);
  // The final test against the engine's limit, reached in both cases.
  if (script.size() <= kInstallScriptMaxBytes) return InstallScriptRead::kRead;
  log.LogE(L"install script too long[%u bytes, the engine takes at most %u]: no session started",
           static_cast<unsigned>(script.size()), static_cast<unsigned>(kInstallScriptMaxBytes));
  script.clear();
  return InstallScriptRead::kTooLong;
}
