// Opening the web links the settings file names (agreements, privacy pages,
// the background link). Only http and https URLs are opened: the settings
// file must not be able to start programs or open files. UI thread.
#pragma once

#include <string>

// true for "http://" or "https://" (any case) followed by a host.
bool IsWebUrl(const std::wstring& url);

// Opens a web URL in the default browser (through StartProcess, which
// tests answer); anything else opens nothing and is logged. Blanks, tabs and
// line breaks at either end are dropped first. Returns whether the URL was
// handed to the shell.
bool OpenWebLink(const std::wstring& setting);
