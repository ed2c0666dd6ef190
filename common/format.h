// printf-style formatting into fixed buffers. The whole code base formats
// wide text through these: %s in a wide format is a wide string and %S a
// narrow one (msvcrt's rule), and a cut result is always NUL-terminated.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Returns the characters written, or -1 when the result was cut to count - 1.
int FormatWideV(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
int FormatWide(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int FormatNarrowV(char* buffer, size_t count, const char* format, va_list args);
int FormatNarrow(char* buffer, size_t count, const char* format, ...);

// Unbounded forms for building texts.
std::wstring StringPrintfW(const wchar_t* format, ...);
std::string StringPrintfA(const char* format, ...);
