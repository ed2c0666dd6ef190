// Lines for the debugger. Every debugger line of the logging units goes
// through here, so a test can take them over with SetDebugSinkForTest.
#pragma once

void DebugOutputW(const wchar_t* text);
void DebugOutputA(const char* text);
