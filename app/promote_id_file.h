// The promote-id file the launcher reads: "<id>.pv.intl" in
// %ProgramData%\intl_ua\<IntlGameID>, holding the id in UTF-8. UI thread.
#pragma once

#include <string>

class Logger;

// The machine's common application-data folder (%ProgramData%, on XP
// "All Users\Application Data", as the shell reads it from the machine's
// registry; no environment variable counts) + "\intl_ua" + "\<intlGameId>"
// (nothing for an empty id); false, logged, when the shell names no folder
// or the id is no plain file name (IsPlainPromoteId).
bool GetPromoteIdFolder(const std::wstring& intlGameId, Logger& logger, std::wstring& folder);

// Writes the file in `folder`, creating missing folders; a `folder` this call made grants the player's
// account modify rights (GrantPlayerModify). Refuses, logged, an id that is no plain file name
// (IsPlainPromoteId), a folder or its parent that is a link, and an existing file that is no regular file
// with one name. Both folders stay held, without delete sharing, until the file is written: nothing is
// written through a link someone planted in the shared folder, also not one swapped in meanwhile.
bool WritePromoteIdFile(const std::wstring& folder, const std::wstring& promoteId, Logger& logger);

constexpr const wchar_t kPromoteIdFileSuffix[] = L".pv.intl";
