// Collects the log lines written while it lives (LogConfig.ini beside the
// test sends every level to the debugger, where this sink catches it).
#pragma once

#include <string>
#include <vector>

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
