// Helpers of the attribution tests: a logger, log capture and file bytes.
#pragma once

#include <string>
#include <vector>

class Logger;

// The logger the units under test write through.
Logger& TestLogger();

// The file's bytes as they are on disk, or "<unreadable>".
std::string FileBytes(const std::wstring& path);

// Sets an environment variable for the life of the object (null unsets it).
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::wstring m_name, m_old;
  bool m_had = false;
};

// Collects the log lines written while it lives (LogConfig.ini beside the
// test sends every level to the debugger, where this sink catches it).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::wstring& text) const;
  const std::vector<std::wstring>& lines() const { return m_lines; }

 private:
  std::vector<std::wstring> m_lines;
};
