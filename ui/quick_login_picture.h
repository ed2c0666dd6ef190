// Where the quick-login window keeps an account's picture: a file in the
// "dl" folder beside the executable, named after the picture's URL.
#pragma once

#include <string>

struct HeldFolders;  // common/plain_folder.h

// The name the URL gives: what follows the first ".cn/", else the first
// ".com/"; when neither is there or nothing follows, the lower-case MD5 hex
// text of the URL's UTF-8 bytes.
std::wstring PictureNameOfUrl(const std::string& utf8Url);

// True for a name that stays a plain file inside its folder: no folder or
// drive separators, no "..", no wildcard or reserved characters, no device
// name (CON, NUL, COM1, ...), no trailing dot or space.
bool IsPlainFileName(const std::wstring& name);

// The URL's host (no user part, no port), for logs that must not show the
// whole address; empty when the URL has none.
std::string HostOfUrl(const std::string& utf8Url);

// "<exeDir>\dl\<name>" for the URL, the name's "/" pieces becoming folders
// inside "dl" ("a/b.png" is "dl\a\b.png"; a name ending in "/" names the
// file "0"). Empty (logged by host and length) when a piece is no plain
// file name or longer than a file name may be, or the path would not fit
// in a Windows path.
std::wstring PicturePathOfUrl(const std::wstring& exeDir, const std::string& utf8Url);

// Makes the folders of the picture file `path` (a path PicturePathOfUrl gave
// for `exeDir`), from "dl" down, where missing, and holds them; none may be
// a link or junction, so nothing is made or written elsewhere through one.
// False, logged, when one is refused or cannot be made.
bool HoldPictureFolders(const std::wstring& exeDir, const std::wstring& path, HeldFolders& held);
