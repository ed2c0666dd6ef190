// The launcher's URL protocol: keys under the current user's
// "Software\Classes" that start the launcher with the URL, plus a ".reg"
// file of the same keys in %appdata% for a person to look at. The keys are
// written directly; the file is never imported. UI thread.
#pragma once

#include <windows.h>

#include <string>

class Logger;

struct UrlProtocolNames {
  std::wstring appName;   // the executable's file name without its extension
  std::wstring protocol;  // appName with everything but ASCII letters and digits removed
};
UrlProtocolNames GetUrlProtocolNames(const std::wstring& exePath);

// The ".reg" text for the executable, line breaks as stored in the template.
std::wstring MakeUrlProtocolRegText(const std::wstring& exePath);
// The bytes a text-mode UTF-16LE write gives: byte-order mark, then the
// text with every line feed written as carriage return plus line feed.
std::string EncodeUtf16TextFile(const std::wstring& text);

// Creates or updates the protocol's keys under `classesRoot`; false, logged,
// when the protocol name is empty or a key or value cannot be written.
bool WriteUrlProtocolKeys(HKEY classesRoot, const std::wstring& exePath, Logger& logger);

// Writes %appdata%\<appName>.reg (best effort) and the keys under
// HKEY_CURRENT_USER\Software\Classes; true when the keys were written.
bool RegisterUrlProtocol(const std::wstring& exePath, Logger& logger);
// The same, logging as the controller.
bool WriteUrlProtocol(const std::wstring& exePath);
