#include "attribution_test_support.h"

#include <windows.h>

#include "common/config_file.h"
#include "common/logger.h"

namespace {

std::vector<std::wstring>* g_lines = nullptr;

void CaptureLine(const wchar_t* line) {
  if (g_lines != nullptr) g_lines->push_back(line);
}

}  // namespace

LogCapture::LogCapture() {
  g_lines = &m_lines;
  SetDebugSinkForTest(&CaptureLine);
}

LogCapture::~LogCapture() {
  SetDebugSinkForTest(nullptr);
  g_lines = nullptr;
}

bool LogCapture::Contains(const std::wstring& text) const {
  for (const std::wstring& line : m_lines) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

Logger& TestLogger() {
  static Logger logger("AttributionTest");
  return logger;
}

std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  if (!ReadConfigFileText(path, false, bytes)) return "<unreadable>";
  return bytes;
}

ScopedEnv::ScopedEnv(const wchar_t* name, const wchar_t* value) : m_name(name) {
  std::vector<wchar_t> old(32768);
  m_had = GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size())) > 0;
  if (m_had) m_old = old.data();
  SetEnvironmentVariableW(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }
