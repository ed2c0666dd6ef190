// Command-line switches and debug mode. Arguments arrive in the ANSI code
// page (__argv) and are compared as UTF-8. Called on the UI thread.
#include "common/cmdline.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>

#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

struct CachedFlag {
  bool decided = false;
  bool value = false;
};

CachedFlag g_silentInstall;
CachedFlag g_debugMode;

std::string ArgumentAsUtf8(int index) {
  std::string utf8;
  if (!AnsiToUtf8(__argv[index], utf8)) utf8.clear();
  return utf8;
}

}  // namespace

bool HasCmdLineArg(const std::string& text) {
  if (text.empty()) return false;
  for (int i = 1; i < __argc; ++i) {
    if (ArgumentAsUtf8(i) == text) return true;
  }
  return false;
}

bool FindCmdLineArg(const std::string& text, std::string& out) {
  for (int i = 1; i < __argc; ++i) {
    if (std::strstr(__argv[i], text.c_str())) {
      out = ArgumentAsUtf8(i);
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
