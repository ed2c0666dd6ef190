// Code-page conversions between ANSI (CP_ACP), UTF-8 and UTF-16. Each
// converts the whole text and keeps the result up to its first NUL; on
// failure it returns false and leaves the output unchanged.
#pragma once

#include <string>

bool AnsiToWide(const std::string& in, std::wstring& out);
constexpr size_t kAnsiToWideBufUnits = 4028;
bool AnsiToWideBuf(const std::string& in, wchar_t* out /* kAnsiToWideBufUnits */);
bool AnsiToUtf8(const std::string& in, std::string& out);
bool WideToUtf8String(const std::wstring& in, std::string& out);
bool Utf8ToWideString(const std::string& in, std::wstring& out);

// The same UTF-8 conversions returning their result: empty when the
// conversion fails. For log lines, messages and names where a failure needs
// no handling of its own.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);

// A small UTF-8 decoder of its own, one UTF-16 unit per sequence, no
// surrogates; used for the "debug.ini" section and key names.
bool Utf8DecodeToWide(const std::string& in, std::wstring& out);

// Holders owning one new[] array with the converted, NUL-terminated text.
class Utf8ToWide {
 public:
  explicit Utf8ToWide(const char* text);
  ~Utf8ToWide();
  Utf8ToWide(const Utf8ToWide&) = delete;
  Utf8ToWide& operator=(const Utf8ToWide&) = delete;
  const wchar_t* c_str() const { return m_text; }
  void FreeConvertedString();

 private:
  wchar_t* m_text = nullptr;
};

class WideToUtf8 {
 public:
  explicit WideToUtf8(const wchar_t* text);
  ~WideToUtf8();
  WideToUtf8(const WideToUtf8&) = delete;
  WideToUtf8& operator=(const WideToUtf8&) = delete;
  const char* c_str() const { return m_text; }
  void FreeConvertedString();

 private:
  char* m_text = nullptr;
};
