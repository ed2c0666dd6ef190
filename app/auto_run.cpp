/*
 * Writes or deletes one value under the current user's Run key. SetAutoRun builds the quoted
 * executable path with RunCommand and hands it to WriteRegKeyForAtRun. For a delete, that function
 * only opens the key; for a write, it creates the key in the 64-bit view when missing.
 */
#include "app/auto_run.h"

#include <windows.h>

#include <cwchar>

#include "common/path_util.h"
#include "common/scoped_key.h"

bool WriteRegKeyForAtRun(const wchar_t* name, const wchar_t* data, bool remove) {
  if (!data) return false;
  ScopedKey key;
  if (remove) {
    // A delete only opens the key, so a missing Run key gives false rather than creating it.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_WRITE, key.out()) != ERROR_SUCCESS) return false;
    return RegDeleteValueW(key.get(), name) == ERROR_SUCCESS;
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                      nullptr, key.out(), nullptr) != ERROR_SUCCESS)
    return false;
  // A REG_SZ value's size counts its terminating NUL; readers that trust the
  // size find a terminated string.
  const DWORD bytes = static_cast<DWORD>((wcslen(data) + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes) ==
         ERROR_SUCCESS;
}

bool SetAutoRun(bool remove) {
  return WriteRegKeyForAtRun(kOwnRunValueName, RunCommand(GetExePath(), L"", false).c_str(), remove);
}

std::wstring RunCommand(const std::wstring& path, const std::wstring& parameter, bool keepBlank) {
  std::wstring command = L"\"" + path + L"\"";
  // With path C:\a b\q.exe, an empty parameter and keepBlank true, the result is "C:\a b\q.exe" in
  // quotes followed by one trailing blank.
  if (keepBlank || !parameter.empty()) command += L" " + parameter;
  return command;
}
