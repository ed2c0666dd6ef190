// The stand-in engine's call log: one UTF-8 line per engine call and per
// callback it makes, appended to "PebrixProxy.calls.log" beside the DLL, so
// tests can check what the program called and in which order. Any thread.
#pragma once

#include <string>

namespace standin {

void LogCall(const std::string& line);
std::string CallLogPath();

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace standin
