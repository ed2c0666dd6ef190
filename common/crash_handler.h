// Crash handling: after an exception nothing handles, a minidump
// "<exception address>.dmp" is written beside the executable and the crash
// callback gets the address as upper-case hexadecimal digits (8 on x86, 16
// on x64: kAddressTextChars) on the crashing thread; then the whole
// process ends without a dialog, its exit code the exception's code. A C++
// exception that nothing catches takes the same path.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

using CrashCallback = std::function<void(const std::string& address)>;

// Once per run: error mode, top-level filter, vectored handler, terminate
// handler.
void InitCrashHandler();

// Installs CrashFilter and makes every later SetUnhandledExceptionFilter
// call in the process return null without effect.
void InstallCrashFilter();

// Replaces the stored callback; returns the stored one. The callback runs
// on whichever thread crashed.
const CrashCallback& SetCrashCallback(CrashCallback callback);

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
LONG WINAPI CrashVectoredHandler(EXCEPTION_POINTERS* pointers);
void WriteCrashDump(EXCEPTION_POINTERS* pointers);

// Digits of the address text the crash callback gets.
constexpr size_t kAddressTextChars = 2 * sizeof(void*);

// The exception code raised for a C++ exception that nothing caught.
constexpr DWORD kUncaughtCppExceptionCode = 0xE0515243;
