// String values of the registry, read into bounded buffers.
#pragma once

#include <windows.h>

#include <string>

// Reads the string value `valueName` of an open key into a buffer of
// `maxBytes` bytes; a longer value fails. The text ends at its first NUL or
// at the buffer's end, however the value was stored. Returns the query's
// status; `text` is set only on ERROR_SUCCESS.
LONG QueryRegistryText(HKEY key, const std::wstring& valueName, DWORD maxBytes, std::wstring& text);

// The text of an HKCU value; empty when the key or value is missing or the
// value does not fit 260 bytes. Failures are logged.
std::wstring ReadHkcuString(const std::wstring& keyPath, const std::wstring& valueName);
