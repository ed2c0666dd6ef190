// A directory link for tests that must show a link is not followed: a
// symbolic link or junction where Windows makes one; under Wine, which
// makes neither, a symbolic link of the host's file system, which Wine
// lists as a reparse point (FILE_ATTRIBUTE_REPARSE_POINT in
// GetFileAttributesW and FindFirstFileW) and follows like a junction.
#pragma once

#include <string>

namespace testsupport {

// `link` must not exist; `target` is an existing folder. False when no kind
// of link can be made here (the caller skips).
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

// The same for a file: a symbolic link where Windows makes one, else under
// Wine a host symbolic link. `target` is an existing file. Wine 8 shows a
// host link to a file as the file itself (no reparse point), so there only
// opening it shows that it leads to `target`.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Removes a link MakeFileLink made (true also when it is gone already).
bool RemoveFileLink(const std::wstring& link);

// Removes a link MakeFolderLink made, not what it points to (Wine removes
// neither kind of host link through RemoveDirectoryW nor DeleteFileW).
// Call before the scratch folder holding it goes: its removal follows links.
bool RemoveFolderLink(const std::wstring& link);

// True when this process runs under Wine.
bool RunsUnderWine();

}  // namespace testsupport
