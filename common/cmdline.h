// The program's questions about its command line and debug mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool IsSilentInstall();               // "/S" or "/Silent", decided once
bool HasSkipSelDirSwitch();           // "/SkipSelDir"
std::wstring GetCmdLineInstallDir();  // "/D=", else "/Dst=", else empty
bool IsStartAfterInstall();           // false only for "/StartAfterInstall=false"
bool IsDebugMode();                   // "debug.ini" beside the executable, decided once
int32_t GetUiDpiSetting();            // "debug.ini" [UI] dpi, 0 or more

// The arguments after the program's path, split from the wide command line
// by the C run time's rules (those of __argv): characters the ANSI code page
// lacks arrive as they are.
const std::vector<std::wstring>& CommandLineArguments();

// Internals, exposed for tests.
bool HasCmdLineArg(const std::string& text);
bool FindCmdLineArg(const std::string& text, std::string& out);
bool GetCmdLineValue(const std::string& prefix, std::string& out);
bool GetCmdLineValueW(const std::string& prefix, std::wstring& out);
bool StartAfterInstallEquals(const std::string& text);
const std::wstring& GetDebugIniPath();
