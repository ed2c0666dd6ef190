// Catches the log lines a test's units write, through the logger's debugger
// seam.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Collects the lines the logger sends to the debugger while it lives; the
// LogConfig.ini beside each test names the levels that go there. Any thread
// may log into it; one capture lives at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // How many lines hold `text`.
  size_t Count(const std::wstring& text) const;
  bool Contains(const std::wstring& text) const { return Count(text) > 0; }
  std::vector<std::wstring> lines() const;
  // Every line, quoted, one to a line: for a failure message.
  std::string Joined() const;
  void Clear();

 private:
  static void Keep(const wchar_t* line);

  mutable std::mutex m_lock;
  std::vector<std::wstring> m_lines;
};

}  // namespace testsupport
