// Paths beside the executable and folder creation. Each cached path is
// computed into a local and published once, by the first caller; no thread
// sees a half-written text.
#include "common/path_util.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <io.h>

#include "common/format.h"

namespace {

// A published path: no destructor, so the crash path may read it during exit
// (see common/never_destroyed.h).
struct CachedPath {
  // Zero-initialised, so a failed lookup publishes an empty path.
  wchar_t text[kPathUnits] = {};
};

// The module holding this code: the allocation base of one of its statics.
HMODULE CodeModule() {
  // Lives in this module's image, so the allocation base of the region holding it is the module's
  // base, which is its HMODULE. Inside a DLL this gives the DLL, not the executable.
  static const int anchor = 0;
  MEMORY_BASIC_INFORMATION info = {};
  if (VirtualQuery(&anchor, &info, sizeof(info)) == 0) return nullptr;
  return static_cast<HMODULE>(info.AllocationBase);
}

bool FillModulePath(wchar_t* out) {
  // A length equal to the buffer size means the name was cut; that case and failure both leave an
  // empty text and return false.
  DWORD length = GetModuleFileNameW(CodeModule(), out, kPathUnits);
  if (length == 0 || length >= kPathUnits) {
    out[0] = L'\0';
    return false;
  }
  return true;
}

// Any colon, or a leading backslash, counts as absolute: "C:\a", "\a" and "a:b" all pass, while
// "a\b" does not.
bool IsAbsolute(const wchar_t* path) { return std::wcschr(path, L':') || path[0] == L'\\'; }

const wchar_t* LastSeparator(const wchar_t* path) {
  const wchar_t* backslash = std::wcsrchr(path, L'\\');
  const wchar_t* slash = std::wcsrchr(path, L'/');
  // Returns whichever separator of the two kinds comes later in the path.
  return (slash && (!backslash || slash > backslash)) ? slash : backslash;
}

}  // namespace

const wchar_t* GetExePath() {
  static const CachedPath path = [] {
    CachedPath local;
    DWORD length = GetModuleFileNameW(nullptr, local.text, kPathUnits);
    if (length == 0 || length >= kPathUnits) local.text[0] = L'\0';
    return local;
  }();
  return path.text;
}

// Cuts at the last backslash: "C:\app\q.exe" gives "C:\app". An empty executable path gives empty
// text.
const wchar_t* GetExeDir() {
  static const CachedPath dir = [] {
    CachedPath local;
    std::wcscpy(local.text, GetExePath());
    wchar_t* cut = std::wcsrchr(local.text, L'\\');
    if (cut) *cut = L'\0';
    return local;
  }();
  return dir.text;
}

// Not cached; each call asks the system again.
std::wstring GetExeDirString() {
  wchar_t path[kPathUnits] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, kPathUnits);
  if (length == 0 || length >= kPathUnits) return std::wstring();
  PathRemoveFileSpecW(path);
  return path;
}

const wchar_t* GetModulePath() {
  static const CachedPath path = [] {
    CachedPath local;
    FillModulePath(local.text);
    return local;
  }();
  return path.text;
}

const wchar_t* GetModuleFileNamePart() {
  static const CachedPath path = [] {
    CachedPath local;
    // Falls back to the executable's path when the module's path cannot be read.
    if (!FillModulePath(local.text)) {
      GetModuleFileNameW(nullptr, local.text, kPathUnits);
      local.text[kPathUnits - 1] = L'\0';
    }
    return local;
  }();
  // The result starts at the backslash: "C:\app\q.exe" gives "\q.exe".
  return std::wcsrchr(path.text, L'\\');
}

bool GetModuleDir(std::wstring& out) {
  wchar_t path[kPathUnits];
  if (!FillModulePath(path)) return false;
  wchar_t* cut = std::wcsrchr(path, L'\\');
  // Refuses a path whose only backslash is its first character.
  if (!cut || cut == path) return false;
  *cut = L'\0';
  out = path;
  return true;
}

// Resolves relative paths against the executable's folder, not the current one: "Logs\a.log"
// becomes "C:\app\Logs\a.log".
bool MakeAbsolutePath(const wchar_t* path, wchar_t* out) {
  if (!path || !out) return false;
  if (IsAbsolute(path)) return SafeCopyPath(out, path);
  FormatWide(out, kPathUnits, L"%s\\%s", GetExeDir(), path);
  return true;
}

bool PathExists(const wchar_t* path) {
  wchar_t absolute[kPathUnits];
  return MakeAbsolutePath(path, absolute) && _waccess(absolute, 0) == 0;
}

// Takes the path as given, so a relative path resolves against the current folder.
bool FileExists(const std::wstring& path) { return _waccess(path.c_str(), 0) == 0; }

// Joins with exactly one backslash: "a\" with "\b" gives "a\b", and "a" with "b" gives "a\b".
std::wstring PathJoin(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  bool aEnds = a.back() == L'\\';
  bool bStarts = !b.empty() && b.front() == L'\\';
  if (aEnds && bStarts) return a.substr(0, a.size() - 1) + b;
  if (aEnds || bStarts) return a + b;
  return a + L"\\" + b;
}

// A backslash is preferred; '/' is looked for only when there is none. With "C:\app\q.exe" and
// "LogConfig.ini" the result is "C:\app\LogConfig.ini". A path with no separator is treated as the
// folder itself: "app" gives "app\LogConfig.ini".
bool SiblingPath(const wchar_t* path, const wchar_t* name, wchar_t* out) {
  if (!path || !name || !out) return false;
  out[0] = L'\0';
  const wchar_t* separator = std::wcsrchr(path, L'\\');
  if (!separator) separator = std::wcsrchr(path, L'/');
  if (separator) {
    CopyPathPrefix(out, path, static_cast<size_t>(separator - path) + 1);
  } else if (SafeCopyPath(out, path)) {
    SafeAppendPath(out, L"\\");
  }
  SafeAppendPath(out, name);
  return true;
}

// "C:\app\x.txt" gives "C:\app"; a path whose only separator is its first character gives false.
bool GetParentDir(const wchar_t* path, wchar_t* out) {
  wchar_t absolute[kPathUnits];
  if (!out || !MakeAbsolutePath(path, absolute)) return false;
  const wchar_t* separator = LastSeparator(absolute);
  if (!separator || separator == absolute) return false;
  size_t length = static_cast<size_t>(separator - absolute);
  std::wmemcpy(out, absolute, length);
  out[length] = L'\0';
  return true;
}

bool CreateDirectoryRecursive(const wchar_t* path) {
  if (!path) return false;
  // The recursion stops at the first folder that exists.
  if (PathExists(path)) return true;
  wchar_t absolute[kPathUnits];
  if (!MakeAbsolutePath(path, absolute)) return false;
  wchar_t parent[kPathUnits] = {};
  // An empty parent resolves through MakeAbsolutePath to the executable's folder, which PathExists
  // finds, so the recursion ends there.
  if (!GetParentDir(absolute, parent)) parent[0] = L'\0';
  if (!CreateDirectoryRecursive(parent)) return false;
  return CreateDirectoryW(absolute, nullptr) != FALSE;
}

bool CreateParentDirectories(const wchar_t* filePath) {
  // Rejects empty paths and names holding < > " | * or ? before any folder is created.
  if (!filePath || !filePath[0] || std::wcspbrk(filePath, L"<>\"|*?")) return false;
  wchar_t parent[kPathUnits];
  if (!GetParentDir(filePath, parent)) return false;
  return CreateDirectoryRecursive(parent);
}

// Creates each folder that ends before a backslash, and turns '/' into '\' first: "C:\a\b\"
// creates C:\a and C:\a\b, while "C:\a\b" creates only C:\a. Failures are not reported.
void CreateDirectories(const std::wstring& path) {
  std::wstring normal = path;
  for (wchar_t& c : normal)
    if (c == L'/') c = L'\\';
  for (size_t pos = normal.find(L'\\'); pos != std::wstring::npos; pos = normal.find(L'\\', pos + 1)) {
    std::wstring prefix = normal.substr(0, pos);
    if (_waccess(prefix.c_str(), 0) != 0) CreateDirectoryW(prefix.c_str(), nullptr);
  }
}

bool QueryFileSize(const std::wstring& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // A folder is not a file, so it has no size here.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// Drops every trailing '\' and '/': "C:\Logs\\" gives "C:\Logs", and a path made only of
// separators gives empty text.
std::wstring TrimEndSeparators(const std::wstring& path) {
  size_t end = path.find_last_not_of(L"\\/");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

bool IsDosDeviceName(const std::wstring& name) {
  // Windows drops the name's trailing dots and spaces, then the extension,
  // then the spaces before it.
  std::wstring stem = name.substr(0, name.find_last_not_of(L". ") + 1);
  // Cuts at the first '.' or ':', then trims the spaces before it: "Com1 .txt" becomes "Com1",
  // then "COM1", which matches.
  stem = stem.substr(0, stem.find_first_of(L".:"));
  stem = stem.substr(0, stem.find_last_not_of(L' ') + 1);
  for (wchar_t& c : stem) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices) {
    if (stem == device) return true;
  }
  // COM and LPT count only with one trailing digit 0-9 or a superscript one, two or three.
  if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t number = stem[3];
  return (number >= L'0' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' ||
         number == L'\u00B3';
}

// Refuses rather than cuts: a source of kPathUnits characters or more leaves `out` unchanged.
bool SafeCopyPath(wchar_t* out, const wchar_t* source) {
  if (!out || !source) return false;
  size_t length = std::wcslen(source);
  if (length >= kPathUnits) return false;
  std::wmemcpy(out, source, length + 1);
  return true;
}

// Copies up to `count` characters or to the end of `source`, whichever comes first, and always
// ends with a terminator.
bool CopyPathPrefix(wchar_t* out, const wchar_t* source, size_t count) {
  if (!out || !source || count == 0 || count >= kPathUnits) return false;
  size_t length = 0;
  while (length < count && source[length]) ++length;
  std::wmemcpy(out, source, length);
  out[length] = L'\0';
  return true;
}

// Refuses the whole append when the result would not fit, leaving `buffer` unchanged.
bool SafeAppendPath(wchar_t* buffer, const wchar_t* text) {
  if (!buffer || !text) return false;
  size_t have = std::wcslen(buffer);
  size_t add = std::wcslen(text);
  if (have + add >= kPathUnits) return false;
  std::wmemcpy(buffer + have, text, add + 1);
  return true;
}

bool SafeFormatPath(wchar_t* buffer, size_t size, bool mayCut, const wchar_t* format, ...) {
  if (!buffer || !format || size < 1) return false;
  va_list args;
  va_start(args, format);
  int written = FormatWideV(buffer, size, format, args);
  va_end(args);
  // A negative result from FormatWideV counts as success only when the caller allows a cut.
  return written >= 0 ? true : mayCut;
}

bool ReadEnvironmentPath(const wchar_t* name, wchar_t* out) {
  // GetEnvironmentVariableW returns 0 for a missing variable and the needed size when the buffer
  // is too small; both give false.
  const DWORD length = GetEnvironmentVariableW(name, out, static_cast<DWORD>(kPathUnits));
  return length > 0 && length < kPathUnits;
}
