/*
 * Gives the attribution tests one shared logger and a file reader that falls back to a marker
 * text. ScopedEnv saves an environment variable, sets it, and on destruction restores the old
 * value or removes the variable.
 */
#include "attribution_test_support.h"

#include <windows.h>

#include "common/logger.h"
#include "tests/support/test_files.h"

Logger& TestLogger() {
  // A function-local static: it is created on the first call and shared by every test after that.
  static Logger logger("AttributionTest");
  return logger;
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  return ReadBytes(path, bytes) ? bytes : "<unreadable>";
}

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : m_name(name) {
  // A value holds at most 32,767 characters, so 32,768 wide chars fit any value and its NUL.
  std::vector<wchar_t> old(32768);
  // A variable that exists but is empty also returns 0. It counts as absent, so the destructor
  // removes it instead of restoring it.
  m_had = GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size())) > 0;
  if (m_had) m_old = old.data();
  SetEnvironmentVariableW(name, value);
}

// Passing null to SetEnvironmentVariableW deletes the variable.
ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }
