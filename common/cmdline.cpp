// Command-line switches and debug mode. Arguments are taken from the wide
// command line and compared as UTF-8. Called on the UI thread.
#include "common/cmdline.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cwchar>
#include <io.h>

#include "common/path_util.h"
#include "common/text_convert.h"

extern "C" {
// The C run time's split of the wide command line (msvcrt.dll), made by the
// same rules as its split of the ANSI line into __argv.
struct CrtStartupInfo {
  int newmode;
};
int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int doWildcard, CrtStartupInfo* info);
// What the start-up code handed the run time's split of the ANSI line: its
// new-handler mode and whether to expand wildcards (both the toolchain's).
extern int _newmode;
extern int _dowildcard;
}

namespace {

struct CachedFlag {
  bool decided = false;
  bool value = false;
};

CachedFlag g_silentInstall;
CachedFlag g_debugMode;

std::vector<std::wstring>* SplitWideCommandLine() {
  auto* arguments = new std::vector<std::wstring>();
  int count = 0;
  wchar_t** argv = nullptr;
  wchar_t** env = nullptr;
  // The same as at start-up: the call sets the new-handler mode again.
  CrtStartupInfo info = {_newmode};
  if (__wgetmainargs(&count, &argv, &env, _dowildcard, &info) < 0 || !argv) return arguments;
  for (int i = 1; i < count; ++i) arguments->push_back(argv[i] ? argv[i] : L"");
  return arguments;
}

std::string ArgumentAsUtf8(const std::wstring& argument) {
  std::string utf8;
  if (!WideToUtf8String(argument, utf8)) utf8.clear();
  return utf8;
}

}  // namespace

const std::vector<std::wstring>& CommandLineArguments() {
  // Made once and never freed: the command line does not change, and the
  // arguments stay readable while static objects are destroyed at exit.
  static const std::vector<std::wstring>* const arguments = SplitWideCommandLine();
  return *arguments;
}

bool HasCmdLineArg(const std::string& text) {
  if (text.empty()) return false;
  for (const std::wstring& argument : CommandLineArguments()) {
    if (ArgumentAsUtf8(argument) == text) return true;
  }
  return false;
}

bool FindCmdLineArg(const std::string& text, std::string& out) {
  std::wstring wide;
  if (!Utf8ToWideString(text, wide)) return false;
  for (const std::wstring& argument : CommandLineArguments()) {
    if (argument.find(wide) != std::wstring::npos) {
      out = ArgumentAsUtf8(argument);
      return true;
    }
  }
  return false;
}

bool GetCmdLineValue(const std::string& prefix, std::string& out) {
  if (prefix.empty()) return false;
  std::string argument;
  if (!FindCmdLineArg(prefix, argument) || argument.empty()) return false;
  size_t at = argument.find(prefix);
  if (at == std::string::npos) return false;
  std::string value = argument.substr(at + prefix.size());
  if (value.empty()) return false;
  out = value;
  return true;
}

bool GetCmdLineValueW(const std::string& prefix, std::wstring& out) {
  std::string value;
  return GetCmdLineValue(prefix, value) && Utf8ToWideString(value, out);
}

bool IsSilentInstall() {
  if (!g_silentInstall.decided) {
    g_silentInstall.value = HasCmdLineArg("/S") || HasCmdLineArg("/Silent");
    g_silentInstall.decided = true;
  }
  return g_silentInstall.value;
}

bool HasSkipSelDirSwitch() { return HasCmdLineArg("/SkipSelDir"); }

std::wstring GetCmdLineInstallDir() {
  std::wstring folder;
  if (GetCmdLineValueW("/D=", folder) && !folder.empty()) return folder;
  folder.clear();
  if (GetCmdLineValueW("/Dst=", folder) && !folder.empty()) return folder;
  return std::wstring();
}

bool StartAfterInstallEquals(const std::string& text) {
  std::string value;
  return GetCmdLineValue("/StartAfterInstall=", value) && value == text;
}

bool IsStartAfterInstall() {
  if (StartAfterInstallEquals("true")) return true;
  return !StartAfterInstallEquals("false");
}

bool IsDebugMode() {
  if (g_debugMode.decided) return g_debugMode.value;
  wchar_t path[kPathUnits] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, kPathUnits);
  if (length == 0 || length >= kPathUnits) return false;
  wchar_t* cut = std::wcsrchr(path, L'\\');
  if (!cut) return false;
  *cut = L'\0';
  std::wstring iniPath = std::wstring(path) + L"\\debug.ini";
  g_debugMode.value = _waccess(iniPath.c_str(), 0) == 0;
  g_debugMode.decided = true;
  return g_debugMode.value;
}

const std::wstring& GetDebugIniPath() {
  static const std::wstring path = [] {
    wchar_t buffer[kPathUnits] = {};
    std::wstring folder = GetExeDirString();
    if (folder.size() < kPathUnits) std::wcscpy(buffer, folder.c_str());
    PathAppendW(buffer, L"debug.ini");
    return std::wstring(buffer);
  }();
  return path;
}

int32_t GetUiDpiSetting() {
  std::wstring section, key;
  Utf8DecodeToWide("UI", section);
  Utf8DecodeToWide("dpi", key);
  int dpi =
      static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), 0, GetDebugIniPath().c_str()));
  return dpi < 0 ? 0 : dpi;
}
