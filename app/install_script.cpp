// Fills the engine's install script from its template (UI thread).
#include "app/install_script.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "bus/comm_center.h"
#include "common/json_text.h"
#include "bus/repo_messages.h"
#include "common/config.h"
#include "common/logger.h"
#include "common/text_convert.h"

namespace {

constexpr wchar_t kScriptFileName[] = L"install_script.dat";
constexpr wchar_t kDefaultLauncherName[] = L"launcher.exe";

// The text as it may stand between the quotes of a JSON string.
std::string JsonEscaped(const std::string& value) {
  const std::string quoted = json_compact_text(Json::Value(value));  // "\"...\"\n"
  return quoted.substr(1, quoted.size() - 3);
}

std::string WithoutExeSuffixes(std::string name) {
  const std::string suffix = ".exe";
  for (size_t pos = name.find(suffix); pos != std::string::npos; pos = name.find(suffix, pos)) {
    name.erase(pos, suffix.size());
  }
  return name;
}

std::string SettingUtf8(CConfig& config, const wchar_t* key, const wchar_t* defaultValue) {
  std::string text;
  WideToUtf8String(config.GetString(key, defaultValue), text);
  return text;
}

std::string RepoVersion() {
  auto query = std::make_shared<i_service_get_repo_info>();
  invoke_service(query);
  return query->repo_info.version_id;
}

struct Placeholder {
  const char* name;
  const std::string InstallScriptValues::*value;
};

const Placeholder kPlaceholders[] = {
    {"%exe_path%", &InstallScriptValues::exe_path}, {"%app_name%", &InstallScriptValues::app_name},
    {"%exe_name%", &InstallScriptValues::exe_name}, {"%company%", &InstallScriptValues::company},
    {"%version%", &InstallScriptValues::version},
};

}  // namespace

InstallScriptValues MakeInstallScriptValues(const InstallScriptInputs& inputs) {
  InstallScriptValues values;
  values.exe_path = (inputs.is_launcher ? std::string() : std::string("launcher\\")) + inputs.exe_name;
  values.app_name = inputs.app_name;
  values.exe_name = WithoutExeSuffixes(inputs.exe_name);
  values.company = inputs.company;
  values.version = inputs.repo_version.empty() ? inputs.setting_version : inputs.repo_version;
  return values;
}

std::string FillInstallScript(const std::string& script, const InstallScriptValues& values) {
  std::string escaped[sizeof(kPlaceholders) / sizeof(kPlaceholders[0])];
  for (size_t i = 0; i < sizeof(kPlaceholders) / sizeof(kPlaceholders[0]); ++i) {
    escaped[i] = JsonEscaped(values.*kPlaceholders[i].value);
  }
  std::string out;
  out.reserve(script.size());
  size_t pos = 0;
  while (pos < script.size()) {
    bool replaced = false;
    if (script[pos] == '%') {
      for (size_t i = 0; i < sizeof(kPlaceholders) / sizeof(kPlaceholders[0]); ++i) {
        const std::string name = kPlaceholders[i].name;
        if (script.compare(pos, name.size(), name) == 0) {
          out += escaped[i];
          pos += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += script[pos++];
  }
  return out;
}

std::string DropGameInstallPathEntries(const std::string& script) {
  Json::Value root;
  if (!json_parse_text(script.data(), script.data() + script.size(), root)) return script;
  if (!root.isObject() || !root.isMember("script_content")) return script;
  Json::Value& content = root["script_content"];
  if (!content.isObject() || !content.isMember("reg")) return script;
  const Json::Value& reg = content["reg"];
  if (!reg.isArray() || reg.empty()) return script;

  Json::Value kept(Json::arrayValue);
  bool dropped = false;
  for (const Json::Value& entry : reg) {
    const bool isGamePath = entry.isObject() && entry.isMember("reg_key") &&
                            entry["reg_key"].isConvertibleTo(Json::stringValue) &&
                            entry["reg_key"].asString() == "GameInstallPath";
    if (isGamePath) {
      dropped = true;
    } else {
      kept.append(entry);
    }
  }
  if (!dropped) return script;
  content["reg"] = kept;
  return json_compact_text(root);
}

bool ReadInstallScriptTemplate(const std::wstring& exeDir, Logger& log, std::string& text) {
  text.clear();
  const std::wstring path = exeDir + L"\\" + kScriptFileName;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    log.LogT(L"GetInstallScript, script not exist[%s]", exeDir.c_str());
    return false;
  }
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    const DWORD error = GetLastError();
    log.LogE(L"open install script file failed , path: %s, err code :%d", path.c_str(),
             static_cast<int>(error));
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> owner(file, &fclose);
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0) {
    for (size_t i = 0; i < count; ++i) {
      if (buffer[i] != '\n' && buffer[i] != '\r') text += buffer[i];
    }
  }
  return true;
}

std::string BuildInstallScript(const std::wstring& exeDir, CConfig& config, const std::string& managerExeName,
                               bool isLauncher, Logger& log) {
  std::string script;
  if (!ReadInstallScriptTemplate(exeDir, log, script) || script.empty()) return std::string();

  InstallScriptInputs inputs;
  inputs.is_launcher = isLauncher;
  inputs.exe_name = managerExeName.empty()
                        ? SettingUtf8(config, L"Quillrun\\GameParam\\ExeName", kDefaultLauncherName)
                        : managerExeName;
  inputs.app_name = SettingUtf8(config, L"Quillrun\\Product\\ProductName", L"");
  inputs.company = SettingUtf8(config, L"Quillrun\\Product\\CompanyName", L"");
  inputs.setting_version = SettingUtf8(config, L"Quillrun\\GameParam\\GameVerson", L"1.0.0.0");
  inputs.repo_version = RepoVersion();
  script = FillInstallScript(script, MakeInstallScriptValues(inputs));
  if (isLauncher) script = DropGameInstallPathEntries(script);
  return script;
}
