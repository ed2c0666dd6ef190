// The texts of the download engine's error codes, from "error_code.json"
// beside the executable: { language: { decimal code: text } }. UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class Logger;

using ErrorCodeTable = std::map<uint32_t, std::string>;  // UTF-8 texts

// The texts of every engine code in every language come to tens of
// kilobytes; a larger file is not read (its size is checked first).
constexpr uint32_t kMaxErrorCodeFileBytes = 1024 * 1024;

// Reads the member of `language` (e.g. L"zh_CN"). A missing, unreadable,
// malformed or over-large file gives an empty table (the last logged).
// Names are visited in ascending byte order; the first that is no decimal
// number within 32 bits ends the loading and keeps what was stored before it.
ErrorCodeTable LoadErrorCodeTable(const std::wstring& path, const std::wstring& language, Logger& log);

// The text shown for an engine failure, at most 259 characters: the table's
// text, else the UI language's default text (logged), followed by
// "(code, step)." and, for a failure of the network, the language's advice
// to check it.
std::wstring GetErrorMessage(const ErrorCodeTable& table, uint32_t code, uint32_t step, Logger& log);
