// The name of the program that started this process, for attribution.
// UI thread at start-up; touches no shared state.
#pragma once

#include <string>

class Logger;

// The parent's executable name (as the process snapshot gives it, with its
// extension), or empty when the parent cannot be found; each failure is
// logged once through `logger`.
std::wstring GetParentProcessName(Logger& logger);
