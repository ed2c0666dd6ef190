// Removal of an install folder through the file API. Nothing in the path is
// interpreted: no variables expanded, no command started.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/folder_identity.h"

class Logger;

// Called with each folder's path once the folder is held, before its
// entries are read (tests use it to act on the tree meanwhile).
using FolderHeldHook = std::function<void(const std::wstring& folder)>;

// Removes `path` with every file and folder in it, read-only ones included.
// A link or junction inside (or the folder itself, when it is one) is
// removed as a link; what it points to is left alone. Each folder is opened
// without following a link and held, so nobody can rename or replace it,
// while its entries are removed; what an entry is, is read from its own
// handle, never from the listing. A file with another name elsewhere (a
// hard link) is left as it is, read-only flag included, and so are the
// folders holding it. Refuses an empty path and a drive or share root. True
// when the folder is gone afterwards (also when it did not exist); the
// first failure or file left is logged.
bool RemoveDirectoryTree(const std::wstring& path, Logger& logger, const FolderHeldHook& onHeld = nullptr);
// The same, only while the folder at `path` is still `expected` (the one
// this run made): the folder is opened without following a link at its end
// and compared before anything goes. A folder put in its place, or reached
// through a link put above it, has another identity: then nothing is
// removed and the refusal is logged. An unknown identity matches nothing.
bool RemoveRecordedFolder(const std::wstring& path, const FolderIdentity& expected, Logger& logger,
                          const FolderHeldHook& onHeld = nullptr);

// Removes the folders above an install folder that this run made
// (`parents`, nearest first), each only while its path still names the
// folder made and it is empty: a folder with anything in it, or another
// folder put in its place, stays, and so do the ones above it. A folder
// already gone counts as removed.
void RemoveMadeParents(const std::vector<MadeFolder>& parents, Logger& logger);

// Test seam for runtimes that cannot make a link or junction (Wine): a
// folder `isLink` names is met as a directory link, and `removeLink` takes
// such a stand-in out of the tree as the system removes a link, leaving
// what it points to. Both are given the remover's own path of the entry.
// Null restores the system's answers. Set only while no removal runs.
struct LinkStandIns {
  std::function<bool(const std::wstring& path)> isLink;
  std::function<bool(const std::wstring& path)> removeLink;
};
void SetLinkStandInsForTest(const LinkStandIns* standIns);
