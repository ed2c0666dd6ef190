// The client GUID kept in "Corvane\Velmoor\Common.ini" under the user's
// application-data folder (section "QOS", key "GUID").
#pragma once

#include <string>

// The stored GUID, or a new braced one written there when the file holds
// none (the file and its folders are created when missing). UTF-8. The new
// one is written only through folders that are no link or junction into a
// file that is new or a plain file with one name; otherwise it serves this
// run alone (logged).
std::string GetClientGuid();

// The file's path; empty when the application-data folder is unknown.
std::wstring GetClientGuidFile();

// Test seam: use this folder in place of the user's application-data folder
// (empty restores it).
void SetAppDataDirForTest(const std::wstring& folder);
