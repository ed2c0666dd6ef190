// Code-page conversions through MultiByteToWideChar/WideCharToMultiByte.
// Any thread may call them.
#include "common/text_convert.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// Converts the text with its NUL; the result is kept up to its first NUL.
bool MultiToWide(UINT codePage, const std::string& in, std::wstring& out) {
  // Passing size + 1 counts the terminating NUL, so an empty string still asks for one unit and
  // the second call writes a NUL-terminated buffer.
  int units = MultiByteToWideChar(codePage, 0, in.c_str(), static_cast<int>(in.size()) + 1, nullptr, 0);
  if (units <= 0) return false;
  std::vector<wchar_t> buffer(units);
  if (MultiByteToWideChar(codePage, 0, in.c_str(), static_cast<int>(in.size()) + 1, buffer.data(), units) <=
      0)
    return false;
  // The output is assigned only after both calls succeeded, so a failure leaves it unchanged; a
  // NUL inside `in` cuts the result there.
  out.assign(buffer.data());
  return true;
}

// The same two-call pattern as MultiToWide, from UTF-16 to the code page.
bool WideToMulti(UINT codePage, const std::wstring& in, std::string& out) {
  int bytes = WideCharToMultiByte(codePage, 0, in.c_str(), static_cast<int>(in.size()) + 1, nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return false;
  std::vector<char> buffer(bytes);
  if (WideCharToMultiByte(codePage, 0, in.c_str(), static_cast<int>(in.size()) + 1, buffer.data(), bytes,
                          nullptr, nullptr) <= 0)
    return false;
  out.assign(buffer.data());
  return true;
}

// One UTF-8 sequence to exactly one UTF-16 unit; false when it runs past the end.
bool DecodeUtf8Sequence(const std::string& text, size_t& pos, wchar_t& unit) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char first = bytes[pos];
  size_t length = 1;
  // Lead bytes are tested from the longest prefix down, e.g. 0xE2 fails the 0xF0 test and passes
  // 0xE0, giving 3; ASCII and continuation bytes (0x80 & 0xC0 is 0x80) fall through to length 1.
  if ((first & 0xFC) == 0xFC)
    length = 6;
  else if ((first & 0xF8) == 0xF8)
    length = 5;
  else if ((first & 0xF0) == 0xF0)
    length = 4;
  else if ((first & 0xE0) == 0xE0)
    length = 3;
  else if ((first & 0xC0) == 0xC0)
    length = 2;
  // A sequence cut off by the end fails the whole decode, e.g. a lone 0xE2 as the last byte.
  if (pos + length > text.size()) return false;

  const unsigned char* seq = bytes + pos;
  uint16_t value;
  if (length == 1) {
    // A single byte is sign-extended: ASCII keeps its value, while 0x80 becomes -128 and then
    // 0xFF80.
    value = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(first)));
  } else if (length == 2) {
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    value = static_cast<uint16_t>(((seq[0] & 0x1F) << 6) | (seq[1] & 0x3F));
  } else {
    // Longer sequences keep only their last three bytes, as a 3-byte one.
    const unsigned char* last3 = seq + length - 3;
    // The lead byte is not masked; the cast to 16 bits drops its high bits, e.g. E2 82 AC gives
    // 0xE2000 | 0x80 | 0x2C, kept as 0x20AC. Continuation bits are never checked.
    value = static_cast<uint16_t>((last3[0] << 12) | ((last3[1] & 0x3F) << 6) | (last3[2] & 0x3F));
  }
  unit = static_cast<wchar_t>(value);
  pos += length;
  return true;
}

}  // namespace

bool AnsiToWide(const std::string& in, std::wstring& out) { return MultiToWide(CP_ACP, in, out); }

bool AnsiToWideBuf(const std::string& in, wchar_t* out) {
  if (!out) return false;
  std::wstring wide;
  // The text plus its NUL must fit in kAnsiToWideBufUnits units, so at most kAnsiToWideBufUnits -
  // 1 characters; longer text fails before anything is written.
  if (!MultiToWide(CP_ACP, in, wide) || wide.size() >= kAnsiToWideBufUnits) return false;
  // size + 1 copies the NUL too.
  std::wmemcpy(out, wide.c_str(), wide.size() + 1);
  return true;
}

bool AnsiToUtf8(const std::string& in, std::string& out) {
  std::wstring wide;
  std::string utf8;
  // Converts through UTF-16 in two steps, and `out` is assigned only when both succeed.
  if (!MultiToWide(CP_ACP, in, wide) || !WideToMulti(CP_UTF8, wide, utf8)) return false;
  out = utf8;
  return true;
}

bool WideToUtf8String(const std::wstring& in, std::string& out) { return WideToMulti(CP_UTF8, in, out); }

bool Utf8ToWideString(const std::string& in, std::wstring& out) { return MultiToWide(CP_UTF8, in, out); }

std::wstring WideFromUtf8(const std::string& utf8) {
  std::wstring wide;
  Utf8ToWideString(utf8, wide);
  return wide;
}

std::string Utf8FromWide(const std::wstring& wide) {
  std::string utf8;
  WideToUtf8String(wide, utf8);
  return utf8;
}

// Decodes into a local string, so `out` changes only when every sequence decoded; empty input
// gives empty output and true.
bool Utf8DecodeToWide(const std::string& in, std::wstring& out) {
  std::wstring units;
  size_t pos = 0;
  while (pos < in.size()) {
    wchar_t unit;
    if (!DecodeUtf8Sequence(in, pos, unit)) return false;
    units.push_back(unit);
  }
  out = units;
  return true;
}

// A null text leaves m_text null, so c_str() returns null; the -1 length makes the count include
// the NUL.
Utf8ToWide::Utf8ToWide(const char* text) {
  if (!text) return;
  int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  // A failed size query still allocates one zeroed unit, so c_str() yields an empty string rather
  // than null.
  m_text = new wchar_t[units > 0 ? units : 1]();
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, m_text, units);
}

Utf8ToWide::~Utf8ToWide() { FreeConvertedString(); }

// Resetting to null after delete lets the destructor run this again without a second delete; after
// an early call c_str() returns null.
void Utf8ToWide::FreeConvertedString() {
  delete[] m_text;
  m_text = nullptr;
}

WideToUtf8::WideToUtf8(const wchar_t* text) {
  if (!text) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // As in Utf8ToWide: one zeroed byte when the size query fails.
  m_text = new char[bytes > 0 ? bytes : 1]();
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, m_text, bytes, nullptr, nullptr);
}

WideToUtf8::~WideToUtf8() { FreeConvertedString(); }

void WideToUtf8::FreeConvertedString() {
  delete[] m_text;
  m_text = nullptr;
}
