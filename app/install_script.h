// The install script handed to the download engine: the template
// "install_script.dat" beside the executable with the product's names, the
// launcher's path and the game version filled in. UI thread only.
#pragma once

#include <string>

class CConfig;
class Logger;

// The placeholders' values before escaping, as UTF-8 text.
struct InstallScriptValues {
  std::string exe_path;  // "launcher\<name>" or "<name>"
  std::string app_name;
  std::string exe_name;  // the launcher's name without ".exe"
  std::string company;
  std::string version;
};

// What the values are worked out from.
struct InstallScriptInputs {
  bool is_launcher = false;
  std::string exe_name;  // the launcher's file name; never empty in practice
  std::string app_name;
  std::string company;
  std::string repo_version;     // from the version service, empty until it answered
  std::string setting_version;  // Quillrun\GameParam\GameVerson
};

InstallScriptValues MakeInstallScriptValues(const InstallScriptInputs& inputs);

// Replaces every placeholder in one pass into `out`. Each value is
// JSON-escaped and put in literally, so a value (the version comes from the
// network) can neither leave its JSON string nor bring in another
// placeholder. Stops as soon as the text would pass `maxBytes`: false, with
// `out` empty.
bool FillInstallScript(const std::string& script, const InstallScriptValues& values, size_t maxBytes,
                       std::string& out);

// For a launcher product: leaves out the "reg" entries of "script_content"
// whose "reg_key" is "GameInstallPath". A text that is no such JSON, or
// holds no such entry, comes back unchanged; otherwise the compact JSON.
std::string DropGameInstallPathEntries(const std::string& script);

// What reading the template, or building the script, came to.
enum class InstallScriptRead {
  kRead,     // the text (empty: no script)
  kNone,     // no file, or it cannot be opened or sized: no script
  kTooLong,  // more than the engine takes (kInstallScriptMaxBytes), or a
             // template over kInstallScriptTemplateMaxBytes; logged
};

// The largest template file read. The engine's bound is on the finished
// script: line breaks are dropped and a launcher's script is compacted, so a
// template may be longer than the script it becomes, but not without limit.
constexpr size_t kInstallScriptTemplateMaxBytes = 1024 * 1024;

// Reads the template whole with its line breaks removed. kNone when the file
// is missing (logged at T) or cannot be opened (logged at E); kTooLong,
// without reading it, when the file is larger than
// kInstallScriptTemplateMaxBytes.
InstallScriptRead ReadInstallScriptTemplate(const std::wstring& exeDir, Logger& log, std::string& text);

// The whole job: template, settings through `config`, the version from the
// bus, the launcher filter. `managerExeName` is the manager's launcher name
// (UTF-8, may be empty). kRead with `script` the finished text (empty means
// no script); kTooLong when the template or the finished script is longer
// than the engine takes: a cut script would be a broken one.
InstallScriptRead BuildInstallScript(const std::wstring& exeDir, CConfig& config,
                                     const std::string& managerExeName, bool isLauncher, Logger& log,
                                     std::string& script);
