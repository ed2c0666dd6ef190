// Debugger output with its test seam; any thread.
#include "common/debug_output.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "common/logger.h"
#include "common/text_convert.h"

namespace {
// A test sink, when one is set, takes every debugger line in place of the system call. It is
// atomic, so any thread may swap it while others write.
std::atomic<DebugSink> g_sink{nullptr};
}

void SetDebugSinkForTest(DebugSink sink) { g_sink.store(sink); }

void DebugOutputW(const wchar_t* text) {
  if (DebugSink sink = g_sink.load()) {
    sink(text);
    return;
  }
  OutputDebugStringW(text);
}

void DebugOutputA(const char* text) {
  if (DebugSink sink = g_sink.load()) {
    std::wstring wide;
    // The sink takes wide text only, so narrow text is widened through Utf8ToWideString first.
    Utf8ToWideString(text, wide);
    sink(wide.c_str());
    return;
  }
  OutputDebugStringA(text);
}
