// Values under HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run: the
// launcher's autorun value and the program's own "Quillrun" value.
#pragma once

#include <string>

// Writes (remove false) or deletes (remove true) the value name; a null
// data gives false whatever the other arguments.
bool WriteRegKeyForAtRun(const wchar_t* name, const wchar_t* data, bool remove);
// The value "Quillrun" with the executable's full path, quoted.
bool SetAutoRun(bool remove);
// A Run value's command: the program's path in quotes, so that a folder
// with blanks is not read as a shorter program path, then a blank and the
// parameter when there is one (with `keepBlank` also without one).
std::wstring RunCommand(const std::wstring& path, const std::wstring& parameter, bool keepBlank);

constexpr wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kOwnRunValueName[] = L"Quillrun";
