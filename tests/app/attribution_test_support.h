// Helpers of the attribution tests: a logger, file bytes and the log capture.
#pragma once

#include <string>
#include <vector>

#include "tests/support/log_capture.h"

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

// Every level goes to the debugger (LogConfig.ini beside the test), where
// the capture catches it.
using testsupport::LogCapture;
