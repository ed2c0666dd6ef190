// Loading libraries from where they belong, and the loader of the build's
// delay imports; any thread.
#include "common/library_search.h"

#include <delayimp.h>

#include "common/format.h"
#include "common/logger.h"
#include "common/path_util.h"

namespace {

// A Logger has no destructor: the loader may run on any thread until the end.
Logger g_libraryLog("Library");

volatile LONG g_searchRestricted = 0;

constexpr size_t kLibraryNameUnits = 64;

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFn = BOOL(WINAPI*)(const wchar_t*);

FARPROC KernelFunction(const char* name) { return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name); }

// The library's full path in the system folder; false when it does not fit.
bool SystemLibraryPath(const wchar_t* name, wchar_t* path /* kPathUnits */) {
  const UINT length = GetSystemDirectoryW(path, kPathUnits);
  if (length == 0 || length >= kPathUnits) return false;
  return FormatWide(path + length, kPathUnits - length, L"\\%s", name) >= 0;
}

// The common controls 6 that the manifest binds live in the side-by-side
// store only: the system folder holds version 5. Every other library the
// manifest names (GDI+, for XP) comes from the system folder where it is.
bool BoundToItsOwnVersion(const wchar_t* name) { return lstrcmpiW(name, L"comctl32.dll") == 0; }

// A library by the name the manifest redirects to the side-by-side store.
ScopedModule LoadRedirectedLibrary(const wchar_t* name) {
  ScopedModule module(LoadLibraryW(name));
  if (!module.is_valid()) {
    const DWORD error = GetLastError();
    g_libraryLog.LogE(L"load redirected library %s failed[%u]", name, static_cast<unsigned>(error));
  }
  return module;
}

// The delay imports' loader (see cmake/QuillrunDelayImport.cmake): every
// library whose functions are delay-imported comes from the system folder.
// When that fails the load fails: the helper's own fallback would look the
// name up in the standard search, the executable's folder first.
FARPROC WINAPI LoadDelayImportedLibrary(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary) return nullptr;
  wchar_t name[kLibraryNameUnits] = {};
  for (size_t i = 0; info->szDll[i] != '\0'; ++i) {
    if (i + 1 >= kLibraryNameUnits) return nullptr;
    name[i] = static_cast<unsigned char>(info->szDll[i]);
  }
  ScopedModule module = LoadSystemLibrary(name);
  if (!module.is_valid()) {
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
  }
  // The delay-import helper keeps it for the run.
  return reinterpret_cast<FARPROC>(module.Take());
}

}  // namespace

// Read by the delay-import helper of the run time before it loads a library.
PfnDliHook __pfnDliNotifyHook2 = LoadDelayImportedLibrary;

void RestrictLibrarySearch() {
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(KernelFunction("SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    InterlockedExchange(&g_searchRestricted, 1);
  } else if (setDefault) {
    const DWORD error = GetLastError();
    g_libraryLog.LogE(L"SetDefaultDllDirectories failed[%u]", static_cast<unsigned>(error));
  }
  // Present from XP SP1 on; an empty folder takes the current one out.
  auto setDllDirectory =
      reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(KernelFunction("SetDllDirectoryW")));
  if (setDllDirectory && !setDllDirectory(L"")) {
    const DWORD error = GetLastError();
    g_libraryLog.LogE(L"SetDllDirectoryW failed[%u]", static_cast<unsigned>(error));
  }
}

bool LibrarySearchRestricted() { return InterlockedCompareExchange(&g_searchRestricted, 0, 0) != 0; }

ScopedModule LoadSystemLibrary(const wchar_t* name) {
  // The manifest's dependencies live in the system's side-by-side store,
  // which only a load by name reaches.
  ACTCTX_SECTION_KEYED_DATA redirection = {sizeof(redirection)};
  const bool redirected = FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                                   name, &redirection) != FALSE;
  if (redirected && BoundToItsOwnVersion(name)) return LoadRedirectedLibrary(name);
  wchar_t path[kPathUnits];
  if (!SystemLibraryPath(name, path)) {
    g_libraryLog.LogE(L"no system folder path for %s", name);
    return ScopedModule();
  }
  // The altered search starts a full path's dependencies in its own folder;
  // the flags of a restricted search may not be mixed with it.
  const DWORD flags =
      LibrarySearchRestricted() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
  ScopedModule module(LoadLibraryExW(path, nullptr, flags));
  if (!module.is_valid()) {
    const DWORD error = GetLastError();
    // XP's system folder has no GDI+: the store holds it.
    if (redirected && error == ERROR_MOD_NOT_FOUND) return LoadRedirectedLibrary(name);
    g_libraryLog.LogE(L"load system library %s failed[%u]", path, static_cast<unsigned>(error));
  }
  return module;
}

FARPROC SystemLibraryFunction(const wchar_t* name, const char* function) {
  ScopedModule module = LoadSystemLibrary(name);
  if (!module.is_valid()) return nullptr;
  FARPROC address = GetProcAddress(module.get(), function);
  if (!address) {
    const DWORD error = GetLastError();
    g_libraryLog.LogE(L"%s has no %S[%u]", name, function, static_cast<unsigned>(error));
    return nullptr;
  }
  // Kept loaded: the caller keeps the function for the run.
  (void)module.Take();
  return address;
}

ScopedModule LoadLibraryBesideItsDependencies(const std::wstring& path) {
  const DWORD flags = LibrarySearchRestricted()
                          ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                          : LOAD_WITH_ALTERED_SEARCH_PATH;
  return ScopedModule(LoadLibraryExW(path.c_str(), nullptr, flags));
}
