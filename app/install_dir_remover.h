// Removal of an install folder through the file API. Nothing in the path is
// interpreted: no variables expanded, no command started.
#pragma once

#include <string>

class Logger;

// Removes `path` with every file and folder in it, read-only ones included.
// A link or junction inside (or the folder itself, when it is one) is
// removed as a link; what it points to is left alone. Refuses an empty path
// and a drive or share root. True when the folder is gone afterwards (also
// when it did not exist); the first failure is logged.
bool RemoveDirectoryTree(const std::wstring& path, Logger& logger);
