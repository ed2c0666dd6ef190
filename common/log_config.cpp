// LogConfig.ini's reader. Runs while a logger is built, so it logs through
// no logger: the one warning goes straight to the debugger.
#include "common/log_config.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "common/config_file.h"
#include "common/debug_output.h"
#include "common/format.h"

namespace {

// Set by the first thread that finds a file too large. Because exchange is atomic, only that
// thread prints the warning, and it stays set until ResetLogConfigWarningForTest clears it.
std::atomic<bool> g_oversizeTold{false};

// Picks the encoding from the byte-order mark. FF FE means UTF-16LE, taken as it stands; EF BB BF
// means UTF-8; any other start goes through the ANSI code page.
std::wstring Decoded(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // An odd byte count drops the last byte: 7 bytes give (7 - 2) / 2 = 2 characters after the
    // mark.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  UINT codePage = CP_ACP;
  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    codePage = CP_UTF8;
    start = 3;
  }
  // A file that is empty, or holds only a UTF-8 mark, reads as empty text, which also keeps a zero
  // length away from MultiByteToWideChar.
  if (bytes.size() == start) return std::wstring();
  // The first call measures the UTF-16 length and the second fills a string of exactly that size;
  // a failed measure gives empty text.
  const int units =
      MultiByteToWideChar(codePage, 0, bytes.data() + start, int(bytes.size() - start), nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring text(size_t(units), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data() + start, int(bytes.size() - start), &text[0], units);
  return text;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// [begin, end) without the blanks at either end.
void Trim(const std::wstring& text, size_t& begin, size_t& end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
}

bool SameName(const std::wstring& text, size_t begin, size_t end, const wchar_t* name) {
  const size_t length = std::wcslen(name);
  return end - begin == length && _wcsnicmp(text.c_str() + begin, name, length) == 0;
}

// Copies at most units - 1 characters and always ends them with a terminator: with units 4,
// "abcdef" becomes "abc". Zero units writes nothing at all.
void CopyCut(const wchar_t* value, size_t length, wchar_t* out, size_t units) {
  if (units == 0) return;
  if (length > units - 1) length = units - 1;
  std::wmemcpy(out, value, length);
  out[length] = L'\0';
}

}  // namespace

LogConfigFile::LogConfigFile(const wchar_t* path) {
  std::string bytes;
  const ConfigFileRead read = ReadConfigFileTextWithin(path, false, kMaxLogConfigBytes, bytes);
  if (read == ConfigFileRead::kTooLarge && !g_oversizeTold.exchange(true)) {
    DebugOutputW(StringPrintfW(L"[T%d][Logger][E]%s is larger than %u bytes: read as absent\n",
                               int(GetCurrentThreadId()), path, unsigned(kMaxLogConfigBytes))
                     .c_str());
  }
  // Only kRead fills m_text; every other result leaves it empty, so each Read returns its
  // fallback.
  if (read == ConfigFileRead::kRead) m_text = Decoded(bytes);
}

// Scans the whole text, line by line, on every call; the first matching key of the first matching
// section wins.
void LogConfigFile::Read(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, wchar_t* out,
                         size_t units) const {
  bool inSection = false;
  for (size_t at = 0; at < m_text.size();) {
    size_t end = m_text.find(L'\n', at);
    if (end == std::wstring::npos) end = m_text.size();
    size_t begin = at;
    at = end + 1;
    Trim(m_text, begin, end);
    if (begin == end) continue;
    if (m_text[begin] == L'[') {
      // A header with no ']' after its '[' takes the rest of the line as its name: "[Default"
      // names Default.
      const size_t close = m_text.rfind(L']', end - 1);
      size_t nameBegin = begin + 1;
      size_t nameEnd = close != std::wstring::npos && close > begin ? close : end;
      Trim(m_text, nameBegin, nameEnd);
      // The first section of the name is the one read.
      if (inSection) break;
      inSection = SameName(m_text, nameBegin, nameEnd, section);
      continue;
    }
    // Lines before the first header, and lines of other sections, are skipped.
    if (!inSection) continue;
    const size_t equals = m_text.find(L'=', begin);
    // A line with no '=' is ignored. Only the first '=' splits the line, so "a=b=c" gives key "a"
    // and value "b=c".
    if (equals == std::wstring::npos || equals >= end) continue;
    size_t keyBegin = begin;
    size_t keyEnd = equals;
    Trim(m_text, keyBegin, keyEnd);
    if (!SameName(m_text, keyBegin, keyEnd, key)) continue;
    size_t valueBegin = equals + 1;
    size_t valueEnd = end;
    Trim(m_text, valueBegin, valueEnd);
    const wchar_t first = valueBegin < valueEnd ? m_text[valueBegin] : L'\0';
    // Only a matching pair of quotes is dropped: 'x' gives x, while "x' and a lone quote stay as
    // they are.
    if (valueEnd - valueBegin >= 2 && (first == L'"' || first == L'\'') && m_text[valueEnd - 1] == first) {
      ++valueBegin;
      --valueEnd;
    }
    CopyCut(m_text.c_str() + valueBegin, valueEnd - valueBegin, out, units);
    return;
  }
  // Reached when the section or the key is missing, or when the file read as empty.
  CopyCut(fallback, std::wcslen(fallback), out, units);
}

void ResetLogConfigWarningForTest() { g_oversizeTold = false; }
