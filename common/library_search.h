// Where the program's libraries come from. The program runs elevated from
// a folder that less trusted programs can write to, so no library is ever
// looked up by name in the executable's folder or the current one: system
// libraries come from the system folder by their full path, and the delay
// imports of the build go through the same loader.
#pragma once

#include <windows.h>

#include <string>

#include "common/scoped_handle.h"

// Limits the search for libraries loaded by name to the system folder where
// the system can (SetDefaultDllDirectories, looked up at run time: XP and
// older updates lack it) and takes the current folder out of the search.
// Once, first thing in the program.
void RestrictLibrarySearch();

// True once RestrictLibrarySearch has limited the search to the system folder.
bool LibrarySearchRestricted();

// `name` ("dbghelp.dll") from the system folder by its full path, its own
// dependencies from there too; the common controls the manifest binds from
// the side-by-side store, and so a library the system folder lacks that the
// manifest names (XP's GDI+). Empty (logged) when it cannot be loaded.
ScopedModule LoadSystemLibrary(const wchar_t* name);

// `function` of the system library `name`, which then stays loaded for the
// run; null (logged) when either is missing.
FARPROC SystemLibraryFunction(const wchar_t* name, const char* function);

// A library outside the system folder by its full path; the libraries it
// imports come from its own folder and the system folder, never from the
// executable's folder. Empty when it cannot be loaded (GetLastError says why).
ScopedModule LoadLibraryBesideItsDependencies(const std::wstring& path);
