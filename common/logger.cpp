// Placeholder until the logging unit lands: loggers that log nothing.
#include "common/logger.h"

Logger::Logger(const char* name) { (void)name; }
void Logger::LogE(const wchar_t*, ...) {}
void Logger::LogT(const wchar_t*, ...) {}
void Logger::LogV(const wchar_t*, ...) {}
void Logger::LogTextT(const wchar_t*) {}
void Logger::LogTextE(const wchar_t*) {}
void Logger::LogTA(const char*, ...) {}
void Logger::WriteNarrow(const char*, uint32_t, const char*) {}
void Logger::LoadConfig(const char*) {}
void Logger::Write(bool, bool, wchar_t, const wchar_t*, va_list*) {}
void LogMsg(uint32_t, const char*, const char*, ...) {}
Logger& GetDefaultLogger() {
  static Logger logger("");
  return logger;
}
void SetDebugSinkForTest(DebugSink) {}
