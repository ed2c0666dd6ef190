// The program's questions about its command line and debug mode.
#pragma once

#include <cstdint>
#include <string>

bool IsSilentInstall();               // "/S" or "/Silent", decided once
bool HasSkipSelDirSwitch();           // "/SkipSelDir"
std::wstring GetCmdLineInstallDir();  // "/D=", else "/Dst=", else empty
bool IsStartAfterInstall();           // false only for "/StartAfterInstall=false"
bool IsDebugMode();                   // "debug.ini" beside the executable, decided once
int32_t GetUiDpiSetting();            // "debug.ini" [UI] dpi, 0 or more

// Internals, exposed for tests.
bool HasCmdLineArg(const std::string& text);
bool FindCmdLineArg(const std::string& text, std::string& out);
bool GetCmdLineValue(const std::string& prefix, std::string& out);
bool GetCmdLineValueW(const std::string& prefix, std::wstring& out);
bool StartAfterInstallEquals(const std::string& text);
const std::wstring& GetDebugIniPath();
