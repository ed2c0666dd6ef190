// Values under HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run: the
// launcher's autorun value and the program's own "Quillrun" value.
#pragma once

// Writes (remove false) or deletes (remove true) the value name; a null
// data gives false whatever the other arguments.
bool WriteRegKeyForAtRun(const wchar_t* name, const wchar_t* data, bool remove);
// The value "Quillrun" with the executable's full path.
bool SetAutoRun(bool remove);

constexpr wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kOwnRunValueName[] = L"Quillrun";
