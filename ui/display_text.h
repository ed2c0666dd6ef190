// The texts the main window shows, formatted in the UI language.
#pragma once

#include <cstdint>
#include <string>

#include "app/main_view.h"

// "2.00 GB", "1.50 MB", "3.00 KB", "2.00 B"; 1 byte or less (and NaN) is "0KB".
std::wstring FormatSize(double bytes);
// "speed" in KB/s: "1.50 KB/s", "2.00 MB/s"; empty up to 1 KB/s.
std::wstring FormatSpeedText(double speed);
// "hh:mm:ss" (hours unlimited) for seconds above 0; empty otherwise.
std::wstring FormatTimeLeftText(int32_t seconds);
// The already-installed prompt, in the UI language, before the version
// service answers.
std::wstring FormatInstalledPrompt(const std::wstring& installedVersion);
// The already-installed prompt, in the UI language, once the new version is
// known.
std::wstring FormatUpdatePrompt(const std::wstring& installedVersion, const std::wstring& newVersion);
// A language text used as a printf format with one argument: used as the
// format only when it holds exactly that one conversion ("%s" or "%.2f"
// style for a double), else shown as it stands. Never more than 259 units.
std::wstring FormatLanguageText(const std::wstring& key, const wchar_t* argument);
std::wstring FormatLanguageText(const std::wstring& key, double argument);
// A size finding of the folder check: the install size, or the bytes
// missing on the drive; empty for none.
std::wstring FormatSizeMessage(SizeMessage message, uint64_t bytes);
