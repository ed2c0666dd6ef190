// The stand-in launcher: records how it was started and, when asked to,
// writes the install-check values a finished installation leaves behind.
// No window; always exits 0.
//
// Beside the executable:
//   launcher_runs.log     appended: raw command line, current folder, time
//   launcher_standin.ini  optional, section [InstallCheck]:
//     Write=1             write the values on runs whose command line
//                         starts with "-i "
//     Key=SOFTWARE\Quillrunloader\Drogame  (HKCU key)
//     InstallDirName=InstallPath           value: the launcher's folder
//     ExeName=setup                        value: the launcher's path
//     InstallDir=                          the InstallPath value instead of
//                                          the launcher's folder
//     CheckFile=..\Vorn                    also create this file, relative
//                                          to the InstallPath value
#include <windows.h>

#include <string>

#include "common/scoped_handle.h"

namespace {

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
  }
  return out;
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string TimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return std::to_string(now.wYear) + "-" + TwoDigits(now.wMonth) + "-" + TwoDigits(now.wDay) + "T" +
         TwoDigits(now.wHour) + ":" + TwoDigits(now.wMinute) + ":" + TwoDigits(now.wSecond);
}

void AppendRunRecord(const std::wstring& folder) {
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  const std::string line =
      "time=" + TimeText() + "\tcwd=" + ToUtf8(current) + "\tcmdline=" + ToUtf8(GetCommandLineW()) + "\r\n";
  const ScopedHandle file(CreateFileW((folder + L"\\launcher_runs.log").c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_valid()) return;
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::wstring IniText(const std::wstring& ini, const wchar_t* key, const wchar_t* fallback) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(L"InstallCheck", key, fallback, value, 512, ini.c_str());
  return value;
}

bool SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void WriteInstallCheck(const std::wstring& exePath, const std::wstring& folder) {
  const std::wstring ini = folder + L"\\launcher_standin.ini";
  if (GetPrivateProfileIntW(L"InstallCheck", L"Write", 0, ini.c_str()) == 0) return;
  const std::wstring keyName = IniText(ini, L"Key", L"SOFTWARE\\Quillrunloader\\Drogame");
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring installDir = IniText(ini, L"InstallDir", folder.c_str());
  SetString(key, IniText(ini, L"InstallDirName", L"InstallPath"), installDir);
  SetString(key, IniText(ini, L"ExeName", L"setup"), exePath);
  RegCloseKey(key);
  const std::wstring checkFile = IniText(ini, L"CheckFile", L"");
  if (!checkFile.empty()) {
    const ScopedHandle created(CreateFileW((installDir + L"\\" + checkFile).c_str(), GENERIC_WRITE, 0,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring exePath = ExePath();
  const std::wstring folder = FolderOf(exePath);
  AppendRunRecord(folder);
  // The install step starts us with the application name set and a command
  // line that begins with "-i ".
  if (std::wstring(GetCommandLineW()).compare(0, 3, L"-i ") == 0) {
    WriteInstallCheck(exePath, folder);
  }
  return 0;
}
