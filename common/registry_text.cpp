// Bounded reads of registry text; any thread.
#include "common/registry_text.h"

#include <vector>

#include "common/logger.h"
#include "common/scoped_key.h"

namespace {

// The main window shows these values, so their failures go to its channel.
Logger g_registryLog("MainWindow");

constexpr DWORD kHkcuStringBytes = 260;

}  // namespace

LONG QueryRegistryText(HKEY key, const std::wstring& valueName, DWORD maxBytes, std::wstring& text) {
  // One unit more than the query may fill, so a value stored without its NUL
  // still ends in one.
  std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
  DWORD size = maxBytes;
  const LONG status = ::RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (status == ERROR_SUCCESS) text = buffer.data();
  return status;
}

std::wstring ReadHkcuString(const std::wstring& keyPath, const std::wstring& valueName) {
  ScopedKey key;
  LONG status = ::RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.out());
  if (status != ERROR_SUCCESS) {
    g_registryLog.LogE(L"open reg failed err=%d", static_cast<int>(status));
    return L"";
  }
  std::wstring text;
  status = QueryRegistryText(key.get(), valueName, kHkcuStringBytes, text);
  if (status != ERROR_SUCCESS) {
    g_registryLog.LogE(L"RegQueryValueEx failed err=%d", static_cast<int>(status));
    return L"";
  }
  return text;
}
