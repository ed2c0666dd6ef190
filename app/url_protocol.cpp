// Registers the launcher's URL protocol for the current user. UI thread.
#include "app/url_protocol.h"

#include <shlwapi.h>

#include "common/config_file.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/scoped_key.h"
#include "common/string_util.h"

namespace {

// Tests ASCII ranges only, so accented and other non-ASCII letters are dropped from the protocol
// name as well.
bool IsAsciiLetterOrDigit(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// String values in a .reg file escape each backslash: C:\Games\app.exe becomes C:\\Games\\app.exe.
std::wstring DoubleBackslashes(const std::wstring& path) {
  std::wstring doubled = path;
  ReplaceAll(doubled, L"\\", L"\\\\");
  return doubled;
}

// The template as the launcher's packagers wrote it; some lines end in a
// carriage return alone, which regedit reads as a line break.
constexpr const wchar_t kRegTemplate[] =
    L"Windows Registry Editor Version 5.00\r\n"
    L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\{url_protocol}]\r"
    L"@=\"{app_name}Protocol\"\r"
    L"\"URL Protocol\" = \"\"\r\n"
    L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\{url_protocol}\\DefaultIcon]\r"
    L"@=\"{app_path}\"\r\n"
    L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\{url_protocol}\\Shell]\r\n"
    L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\{url_protocol}\\Shell\\Open]\r\n"
    L"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\{url_protocol}\\Shell\\Open\\Command]\r"
    L"@=\"\\\"{app_path}\\\" \\\"%1\\\"\"";

bool SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  // REG_SZ takes its size in bytes including the terminating null: "abc" is 4 units, so 8 bytes.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
         ERROR_SUCCESS;
}

// Creates `subKey` under `parent` and sets its default value when one is given.
bool WriteKey(HKEY parent, const std::wstring& subKey, const std::wstring* defaultValue,
              const wchar_t* extraName, Logger& logger) {
  ScopedKey key;
  // KEY_SET_VALUE is enough here because subkeys are created from the parent. Each later step runs
  // only while status is still ERROR_SUCCESS, and a failed value write is logged as
  // ERROR_WRITE_FAULT.
  LONG status = RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                nullptr, key.out(), nullptr);
  if (status == ERROR_SUCCESS && defaultValue && !SetStringValue(key.get(), nullptr, *defaultValue)) {
    status = ERROR_WRITE_FAULT;
  }
  // The extra value is always written empty; for the root key it is "URL Protocol", the marker the
  // shell looks for.
  if (status == ERROR_SUCCESS && extraName && !SetStringValue(key.get(), extraName, std::wstring())) {
    status = ERROR_WRITE_FAULT;
  }
  if (status != ERROR_SUCCESS) {
    logger.LogE(L"[MiniManager][WriteUrlProtocol] write key=%s failed! error=%d", subKey.c_str(),
                static_cast<int>(status));
    return false;
  }
  return true;
}

}  // namespace

// Example: D:\Games\My-App 2.exe gives appName "My-App 2" and protocol "MyApp2"; a name made only
// of other characters gives an empty protocol.
UrlProtocolNames GetUrlProtocolNames(const std::wstring& exePath) {
  wchar_t name[kPathUnits] = {};
  SafeCopyPath(name, PathFindFileNameW(exePath.c_str()));
  PathRemoveExtensionW(name);
  UrlProtocolNames names;
  names.appName = name;
  for (wchar_t c : names.appName) {
    if (IsAsciiLetterOrDigit(c)) names.protocol += c;
  }
  return names;
}

std::wstring MakeUrlProtocolRegText(const std::wstring& exePath) {
  const UrlProtocolNames names = GetUrlProtocolNames(exePath);
  // appName goes in unchanged, while the path is doubled because it sits inside quoted .reg
  // strings.
  std::wstring text = kRegTemplate;
  ReplaceAll(text, L"{app_name}", names.appName);
  ReplaceAll(text, L"{url_protocol}", names.protocol);
  ReplaceAll(text, L"{app_path}", DoubleBackslashes(exePath));
  return text;
}

std::string EncodeUtf16TextFile(const std::wstring& text) {
  // After the byte-order mark, each UTF-16 unit is written low byte first. Only line feeds gain a
  // carriage return, so the template's "\r\n" becomes "\r\r\n" and its lone "\r" stays single.
  std::string bytes = "\xFF\xFE";
  auto put = [&bytes](wchar_t c) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  };
  for (wchar_t c : text) {
    if (c == L'\n') put(L'\r');
    put(c);
  }
  return bytes;
}

bool WriteUrlProtocolKeys(HKEY classesRoot, const std::wstring& exePath, Logger& logger) {
  const UrlProtocolNames names = GetUrlProtocolNames(exePath);
  if (names.protocol.empty()) {
    // An empty name would write into the Classes key itself.
    logger.LogE(L"[MiniManager][WriteUrlProtocol] no protocol name in path=%s", exePath.c_str());
    return false;
  }
  const std::wstring& root = names.protocol;
  const std::wstring description = names.appName + L"Protocol";
  // Quoting the path keeps any spaces in it from splitting the command; the shell puts the URL in
  // place of %1.
  const std::wstring command = L"\"" + exePath + L"\" \"%1\"";
  // Keys are written root first, and && stops at the first failure, leaving any keys already
  // written in place.
  return WriteKey(classesRoot, root, &description, L"URL Protocol", logger) &&
         WriteKey(classesRoot, root + L"\\DefaultIcon", &exePath, nullptr, logger) &&
         WriteKey(classesRoot, root + L"\\Shell", nullptr, nullptr, logger) &&
         WriteKey(classesRoot, root + L"\\Shell\\Open", nullptr, nullptr, logger) &&
         WriteKey(classesRoot, root + L"\\Shell\\Open\\Command", &command, nullptr, logger);
}

bool RegisterUrlProtocol(const std::wstring& exePath, Logger& logger) {
  // The .reg file goes to %appdata% as appName plus ".reg"; a missing variable or a failed append
  // skips it.
  wchar_t file[kPathUnits] = {};
  const std::wstring name = GetUrlProtocolNames(exePath).appName + L".reg";
  // The file only documents the keys; failing to write it changes nothing.
  if (ReadEnvironmentPath(L"appdata", file) && PathAppendW(file, name.c_str())) {
    WriteConfigFileText(file, EncodeUtf16TextFile(MakeUrlProtocolRegText(exePath)), false);
  }
  ScopedKey classes;
  // Subkey creation rights are needed because WriteUrlProtocolKeys creates the protocol's keys
  // beneath this one.
  const LONG status =
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, classes.out(), nullptr);
  if (status != ERROR_SUCCESS) {
    logger.LogE(L"[MiniManager][WriteUrlProtocol] open Software\\Classes failed! error=%d",
                static_cast<int>(status));
    return false;
  }
  return WriteUrlProtocolKeys(classes.get(), exePath, logger);
}

bool WriteUrlProtocol(const std::wstring& exePath) {
  // One logger serves all calls, tagged like the controller's own log lines.
  static Logger logger("MiniManager");
  return RegisterUrlProtocol(exePath, logger);
}
