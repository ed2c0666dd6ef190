// The tests' log capture; its sink may be called on any thread.
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cassert>

#include "common/logger.h"

namespace testsupport {

namespace {
// The live capture, reached by the static sink Keep, which gets only the line and no object. It is
// null between captures, so a line logged then is dropped.
std::atomic<LogCapture*> g_capture{nullptr};
}

LogCapture::LogCapture() {
  LogCapture* none = nullptr;
  // Registers only when no capture is registered. A second live capture leaves the first in place
  // and trips the assert in debug builds.
  const bool first = g_capture.compare_exchange_strong(none, this);
  assert(first && "one log capture at a time");
  (void)first;
  SetDebugSinkForTest(&LogCapture::Keep);
}

LogCapture::~LogCapture() {
  // The sink is unhooked before the pointer is cleared. A line arriving between the two finds null
  // in Keep and is dropped.
  SetDebugSinkForTest(nullptr);
  g_capture.store(nullptr);
}

void LogCapture::Keep(const wchar_t* line) {
  LogCapture* capture = g_capture.load();
  if (capture == nullptr) return;
  std::lock_guard<std::mutex> hold(capture->m_lock);
  capture->m_lines.push_back(line);
}

size_t LogCapture::Count(const std::wstring& text) const {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t count = 0;
  // Counts lines, not occurrences: a line holding `text` twice counts once.
  for (const std::wstring& line : m_lines) count += line.find(text) != std::wstring::npos ? 1 : 0;
  return count;
}

std::vector<std::wstring> LogCapture::lines() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lines;
}

std::string LogCapture::Joined() const {
  std::string text;
  // Works on the copy from lines(), so the lock is not held while printing. PrintToString quotes
  // and escapes each line.
  for (const std::wstring& line : lines()) text += testing::PrintToString(line) + "\n";
  return text;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lines.clear();
}

}  // namespace testsupport
