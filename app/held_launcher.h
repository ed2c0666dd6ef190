// The launcher executable held while the elevated run starts it. Any thread.
#pragma once

#include <string>

#include "common/scoped_handle.h"

class Logger;

// Opens `path` so that nobody can write, rename or delete it while the
// handle lives (others may still read and run it), so the file checked is
// the file started. Invalid, with the error logged and left in
// GetLastError, when it is missing, no regular file (a folder or a link) or
// already open for writing.
ScopedHandle HoldLauncherUnchanged(const std::wstring& path, Logger& logger);
