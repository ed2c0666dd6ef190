// Named log channels. Each Logger reads, once, which levels go to the
// debugger and which to the process-wide log file from "LogConfig.ini"
// beside the executable. Any thread may log.
#pragma once

#include <cstdarg>
#include <cstdint>

enum LogLevelBit : uint32_t {
  kLogE = 0x01,
  kLogT = 0x02,
  kLogV = 0x04,
  kLogD = 0x08,
  kLogW = 0x10,
  kLogC = 0x20,
};

class Logger {
 public:
  explicit Logger(const char* name);

  void LogE(const wchar_t* format, ...);
  void LogT(const wchar_t* format, ...);
  void LogV(const wchar_t* format, ...);
  void LogTextT(const wchar_t* text);
  void LogTextE(const wchar_t* text);
  void LogTA(const char* format, ...);

  void WriteNarrow(const char* text, uint32_t flags, const char* module);

  uint32_t debug_mask() const { return m_debugMask; }
  uint32_t file_mask() const { return m_fileMask; }
  const char* name() const { return m_name; }

 private:
  void LoadConfig(const char* name);
  void Write(bool toDebugger, bool toFile, wchar_t letter, const wchar_t* format, va_list* args);

  uint32_t m_debugMask = 0;
  uint32_t m_fileMask = 0;
  char m_name[32] = {};
  wchar_t m_defaultDebugLetters[16] = {};
  wchar_t m_defaultFileLetters[16] = {};
};

// Logs UTF-8 text through the default logger; never throws.
void LogMsg(uint32_t flags, const char* module, const char* format, ...);
Logger& GetDefaultLogger();

// ORs the mask bit of each level letter (E T V D W C) in `letters` into
// `mask`; other characters are ignored.
void ParseLevelLetters(const wchar_t* letters, uint32_t* mask);

// Test seam: receives every line that would go to the debugger, instead of
// OutputDebugString (whose output a test cannot read under Wine). Null
// restores the debugger.
using DebugSink = void (*)(const wchar_t* line);
void SetDebugSinkForTest(DebugSink sink);
