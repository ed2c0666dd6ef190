// "LogConfig.ini", read once per logger under a size bound by a small reader
// of its own (the system's profile reader reads the whole file again for
// every value). Sections and keys as the profile reader takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A larger file counts as absent: real ones are a few hundred bytes.
constexpr uint64_t kMaxLogConfigBytes = 64 * 1024;

class LogConfigFile {
 public:
  // A file that is missing, cannot be read or is larger than
  // kMaxLogConfigBytes reads as empty; the last is told to the debugger
  // once per process. ANSI, UTF-8 or UTF-16 (with its byte-order mark).
  explicit LogConfigFile(const wchar_t* path);

  // The value of `key` in `section` (names compared without case, blanks
  // around the value and one pair of quotes dropped), cut to `units` - 1
  // characters; `fallback` when the section or the key is missing.
  void Read(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, wchar_t* out,
            size_t units) const;

 private:
  std::wstring m_text;
};

// Lets the next oversized file be told again.
void ResetLogConfigWarningForTest();
