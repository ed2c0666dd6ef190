// Named loggers and LogMsg. Formatting uses the caller's stack and takes no
// lock; only the file append is serialised (log_file.cpp). A level that is
// off costs two mask tests.
#include "common/logger.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "common/debug_output.h"
#include "common/format.h"
#include "common/log_config.h"
#include "common/log_file.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace {

// Holds the "[T<thread>][<name>][<letter>]" header together with the caller's format, before the
// arguments are applied.
constexpr size_t kTemplateUnits = 512;
constexpr size_t kLineUnits = 2048;
// The same size as m_defaultDebugLetters and m_defaultFileLetters, which ReadLetters fills
// directly, so at most 15 letters are kept.
constexpr size_t kLetterUnits = 16;

// Order matters to LetterOf: when kLogT and kLogE are both set, E is listed first and wins.
constexpr struct {
  uint32_t bit;
  char letter;
} kLevels[] = {{kLogE, 'E'}, {kLogT, 'T'}, {kLogV, 'V'}, {kLogD, 'D'}, {kLogW, 'W'}, {kLogC, 'C'}};

// 0 when no level bit is set.
char LetterOf(uint32_t flags) {
  for (const auto& level : kLevels) {
    if (flags & level.bit) return level.letter;
  }
  return 0;
}

void ReadLetters(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, wchar_t* out,
                 const LogConfigFile& config) {
  config.Read(section, key, fallback, out, kLetterUnits);
}

}  // namespace

// Case matters, so "e" sets nothing. Bits are ORed into *mask as it stands, which means the caller
// starts from zero or keeps its earlier bits.
void ParseLevelLetters(const wchar_t* letters, uint32_t* mask) {
  for (; *letters; ++letters) {
    for (const auto& level : kLevels) {
      if (*letters == wchar_t(level.letter)) *mask |= level.bit;
    }
  }
}

Logger::Logger(const char* name) {
  // Caches the process id before any line is logged.
  LogProcessId();
  // A name of 32 bytes or more leaves m_name empty, while LoadConfig still uses the full name as
  // the section.
  if (std::strlen(name) < sizeof(m_name)) std::strcpy(m_name, name);
  LoadConfig(name);
}

void Logger::LoadConfig(const char* name) {
  wchar_t iniPath[kPathUnits];
  // The file sits beside the module that holds this code, as GetModulePath finds it.
  SiblingPath(GetModulePath(), L"LogConfig.ini", iniPath);
  const LogConfigFile config(iniPath);
  std::wstring section;
  Utf8ToWideString(name, section);

  wchar_t letters[kLetterUnits];
  ReadLetters(L"Default", L"OutputDebugString", L"", m_defaultDebugLetters, config);
  // The named section's value replaces the Default value rather than adding to it. Default "ET"
  // with section "V" gives only V; the Default value applies only when the section or key is
  // missing.
  ReadLetters(section.c_str(), L"OutputDebugString", m_defaultDebugLetters, letters, config);
  ParseLevelLetters(letters, &m_debugMask);

  ReadLetters(L"Default", L"WriteToLogFile", L"", m_defaultFileLetters, config);
  ReadLetters(section.c_str(), L"WriteToLogFile", m_defaultFileLetters, letters, config);
  ParseLevelLetters(letters, &m_fileMask);

  // LogFile::Open acts once per process, so only the first logger with a file level opens the
  // file.
  if (m_fileMask != 0) LogFile::Open();
}

// Works in two passes: the caller's format is first pasted into the header template, then the
// arguments fill in the result. With no args the text goes in through %s only, so a '%' in it
// stays literal.
void Logger::Write(bool toDebugger, bool toFile, wchar_t letter, const wchar_t* format, va_list* args) {
  if (!toDebugger && !toFile) return;
  wchar_t name[sizeof(m_name)];
  // A name that fails to convert becomes empty; the line is still written.
  if (!MultiByteToWideChar(CP_UTF8, 0, m_name, -1, name, int(sizeof(m_name)))) name[0] = L'\0';
  const wchar_t letterText[2] = {letter, L'\0'};

  wchar_t lineTemplate[kTemplateUnits];
  FormatWide(lineTemplate, kTemplateUnits, L"[T%d][%s][%s]%s\n", int(GetCurrentThreadId()), name, letterText,
             format);
  wchar_t line[kLineUnits];
  const wchar_t* text = lineTemplate;
  if (args) {
    FormatWideV(line, kLineUnits, lineTemplate, *args);
    text = line;
  }
  if (toDebugger) DebugOutputW(text);
  if (toFile) LogFile::AppendLine(text);
}

// A macro, because va_start must run inside the variadic function itself. The masks are tested
// first, so a level that is off goes no further.
#define QUILLRUN_LOG_WIDE(bit, letter)                \
  const bool toDebugger = (m_debugMask & (bit)) != 0; \
  const bool toFile = (m_fileMask & (bit)) != 0;      \
  if (!toDebugger && !toFile) return;                 \
  va_list args;                                       \
  va_start(args, format);                             \
  Write(toDebugger, toFile, letter, format, &args);   \
  va_end(args)

void Logger::LogE(const wchar_t* format, ...) { QUILLRUN_LOG_WIDE(kLogE, L'E'); }
void Logger::LogT(const wchar_t* format, ...) { QUILLRUN_LOG_WIDE(kLogT, L'T'); }
void Logger::LogV(const wchar_t* format, ...) { QUILLRUN_LOG_WIDE(kLogV, L'V'); }

#undef QUILLRUN_LOG_WIDE

void Logger::LogTextT(const wchar_t* text) {
  Write((m_debugMask & kLogT) != 0, (m_fileMask & kLogT) != 0, L'T', text, nullptr);
}

void Logger::LogTextE(const wchar_t* text) {
  Write((m_debugMask & kLogE) != 0, (m_fileMask & kLogE) != 0, L'E', text, nullptr);
}

// The narrow form of LogT, with the same two passes. The text is taken as UTF-8, and AppendLineA
// converts it for the file.
void Logger::LogTA(const char* format, ...) {
  const bool toDebugger = (m_debugMask & kLogT) != 0;
  const bool toFile = (m_fileMask & kLogT) != 0;
  if (!toDebugger && !toFile) return;
  char lineTemplate[kTemplateUnits];
  FormatNarrow(lineTemplate, sizeof(lineTemplate), "[T%d][%s][%s]%s\n", int(GetCurrentThreadId()), m_name,
               "T", format);
  char line[kLineUnits];
  va_list args;
  va_start(args, format);
  FormatNarrowV(line, sizeof(line), lineTemplate, args);
  va_end(args);
  if (toDebugger) DebugOutputA(line);
  if (toFile) LogFile::AppendLineA(line);
}

// `text` is already formatted and is joined by concatenation, so a '%' in it stays literal. Any
// bit of `flags` found in a mask enables that output; the letter is LetterOf's, or none when no
// level bit is set.
void Logger::WriteNarrow(const char* text, uint32_t flags, const char* module) {
  const bool toDebugger = (flags & m_debugMask) != 0;
  const bool toFile = (flags & m_fileMask) != 0;
  if (!toDebugger && !toFile) return;
  const char letter[2] = {LetterOf(flags), '\0'};
  char header[kTemplateUnits];
  FormatNarrow(header, sizeof(header), "[T%d][%s][%s]", int(GetCurrentThreadId()), module ? module : "",
               letter);
  std::string utf8 = std::string(header) + text + "\n";
  std::wstring line;
  // A line that fails to convert goes out empty.
  if (!Utf8ToWideString(utf8, line)) line.clear();
  if (toDebugger) DebugOutputW(line.c_str());
  if (toFile) LogFile::AppendLine(line.c_str());
}

void LogMsg(uint32_t flags, const char* module, const char* format, ...) {
  try {
    Logger& logger = GetDefaultLogger();
    // Returns before any formatting when no bit of `flags` is wanted by either output.
    if ((flags & (logger.debug_mask() | logger.file_mask())) == 0) return;
    char text[kLineUnits];
    va_list args;
    va_start(args, format);
    FormatNarrowV(text, sizeof(text), format, args);
    va_end(args);
    logger.WriteNarrow(text, flags, module);
  } catch (...) {
    // Logging must never take the caller down.
  }
}

// Built on the first call; function-local static construction is thread-safe. Its empty name makes
// an empty section name, matched by a header such as "[]".
Logger& GetDefaultLogger() {
  static Logger logger("");
  return logger;
}
