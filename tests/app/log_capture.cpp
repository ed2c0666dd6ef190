/*
 * Routes the logger's debug sink into the vector of the LogCapture alive at the time, through a
 * file-level pointer, so only one capture collects at once. Contains matches substrings of whole
 * lines.
 */
#include "log_capture.h"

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
