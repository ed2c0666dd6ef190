// The process-wide log file. Its state is constant-initialised so that
// loggers built during static initialisation in any unit can open it; one
// critical section, created once and never deleted, serialises open,
// appends and close, so an append racing the exit-time close is harmless.
#include "common/log_file.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "common/critical_section.h"
#include "common/debug_output.h"
#include "common/format.h"
#include "common/never_destroyed.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"

namespace {

// A plain handle, not an owner: the file outlives exit-time destructors
// (see common/never_destroyed.h) and is closed by Close under the lock.
HANDLE g_file = nullptr;  // null or INVALID_HANDLE_VALUE: no file
bool g_opened = false;
int32_t g_lineCounter = 0;
uint32_t g_processId = 0;

critical_section& Lock() {
  static NeverDestroyed<critical_section> lock;
  return lock.get();
}

bool HasFile() { return g_file != nullptr && g_file != INVALID_HANDLE_VALUE; }

const wchar_t* ExeFileName() {
  const wchar_t* path = GetExePath();
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

bool OlderThan(const FILETIME& a, const FILETIME& b) {
  if (a.dwHighDateTime != b.dwHighDateTime) return a.dwHighDateTime < b.dwHighDateTime;
  return a.dwLowDateTime < b.dwLowDateTime;
}

bool MakeStamp(wchar_t* stamp, size_t units) {
  time_t now = std::time(nullptr);
  struct tm* local = std::localtime(&now);
  if (!local) return false;
  struct tm fields = *local;
  ClampTimeFields(&fields);
  return std::wcsftime(stamp, units, L"%Y%m%d_%H%M%S", &fields) > 0;
}

// False when the seek failed; the line is then dropped.
bool SeekToEnd(bool narrowNotice) {
  if (SetFilePointer(g_file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER) return true;
  DWORD error = GetLastError();
  if (error == NO_ERROR) return true;
  if (narrowNotice) {
    char text[2048];
    FormatNarrow(text, sizeof(text), "Set log file pointer at end fail , error id = %d !\n", int(error));
    DebugOutputA(text);
  } else {
    wchar_t text[2048];
    FormatWide(text, 2048, L"Set log file pointer at end fail , error id = %d !\n", int(error));
    DebugOutputW(text);
  }
  return false;
}

bool WriteUnits(const wchar_t* text, size_t units) {
  DWORD written = 0;
  return WriteFile(g_file, text, DWORD(units * sizeof(wchar_t)), &written, nullptr) != FALSE;
}

// A line cut to the buffer keeps its line break in place of its last
// character, so the next entry still starts a line of its own.
int EndWithLineBreak(wchar_t* buffer, int units) {
  if (units > 0 && buffer[units - 1] == L'\n') return units;
  if (units + 1 < kLogPrefixedUnits) {
    buffer[units++] = L'\n';
  } else {
    units = kLogPrefixedUnits - 1;
    if (units >= 2 && IS_HIGH_SURROGATE(buffer[units - 2])) --units;  // no half pair before the break
    buffer[units - 1] = L'\n';
  }
  buffer[units] = L'\0';
  return units;
}

// The same for UTF-8 text; the break replaces the whole character it lands
// on, so the line still converts.
int EndWithLineBreakA(char* buffer, int units) {
  if (units > 0 && buffer[units - 1] == '\n') return units;
  if (units + 1 < kLogPrefixedUnits) {
    buffer[units++] = '\n';
  } else {
    int at = kLogPrefixedUnits - 2;
    while (at > 0 && (static_cast<unsigned char>(buffer[at]) & 0xC0) == 0x80) --at;
    buffer[at] = '\n';
    units = at + 1;
  }
  buffer[units] = '\0';
  return units;
}

// The one notice of a run without a log file; logging goes nowhere then.
// ERROR_CANT_ACCESS_FILE: a link, or a file with another name.
void ReportUnusable(const wchar_t* what, const wchar_t* path, DWORD error) {
  wchar_t text[2048];
  FormatWide(text, 2048, L"Log %s %s not used (error %d), nothing is logged\n", what, path, int(error));
  DebugOutputW(text);
}

}  // namespace

uint32_t LogProcessId() {
  if (g_processId == 0) g_processId = GetCurrentProcessId();
  return g_processId;
}

void ClampTimeFields(struct tm* t) {
  if (t->tm_mon < 0 || t->tm_mon > 11) t->tm_mon = 0;
  if (t->tm_mday < 1 || t->tm_mday > 31) t->tm_mday = 1;
  if (t->tm_hour < 0 || t->tm_hour > 23) t->tm_hour = 0;
  if (t->tm_min < 0 || t->tm_min > 59) t->tm_min = 0;
  if (t->tm_sec < 0 || t->tm_sec > 59) t->tm_sec = 0;
  if (t->tm_wday < 0 || t->tm_wday > 6) t->tm_wday = 0;
  if (t->tm_yday < 0 || t->tm_yday > 365) t->tm_yday = 0;
}

void LogFile::Open() {
  scoped_lock guard(Lock());
  if (g_opened) return;
  const std::wstring folder = std::wstring(GetExeDir()) + L"\\Logs";
  wchar_t stamp[MAX_PATH];
  if (!MakeStamp(stamp, MAX_PATH)) return;
  wchar_t path[MAX_PATH];
  if (FormatWide(path, MAX_PATH, L"%s\\%s%s.log", folder.c_str(), ExeFileName(), stamp) < 0) return;
  g_opened = true;
  std::atexit(Close);

  CreateParentDirectories(path);
  // Held until the file is open, so the folder checked is the folder used.
  const ScopedHandle held = HoldPlainFolder(folder.c_str());
  if (!held.is_valid()) {
    ReportUnusable(L"folder", folder.c_str(), GetLastError());
    return;
  }
  PurgeOld((folder + L"\\").c_str());
  // A second run within the same second adds to the file of the first.
  ScopedHandle file = CreatePlainFile(path, FILE_GENERIC_WRITE, FILE_SHARE_READ, ExistingFile::kReuse);
  if (!file.is_valid()) {
    ReportUnusable(L"file", path, GetLastError());
    return;
  }
  g_file = file.Take();
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(g_file, &size) && size.QuadPart == 0) WriteUnits(L"\xFEFF", 1);
}

void LogFile::Close() {
  scoped_lock guard(Lock());
  if (HasFile()) CloseHandle(g_file);
  g_file = nullptr;
}

void LogFile::PurgeOld(const wchar_t* folder) {
  wchar_t pattern[MAX_PATH];
  if (FormatWide(pattern, MAX_PATH, L"%s%s*.log", folder, ExeFileName()) < 0) return;
  // Deletes by name are safe only while the folder checked stays in place.
  const ScopedHandle held = HoldPlainFolder(TrimEndSeparators(folder).c_str());
  if (!held.is_valid()) return;
  WIN32_FIND_DATAW data;
  const ScopedFindHandle find(FindFirstFileW(pattern, &data));
  if (!find.is_valid()) return;
  PurgeEntry entries[kLogPurgeMaxEntries];
  int count = 0;
  do {
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    std::wcsncpy(entries[count].name, data.cFileName, MAX_PATH - 1);
    entries[count].name[MAX_PATH - 1] = L'\0';
    entries[count].created = data.ftCreationTime;
    SortByCreationTime(entries, count);
    ++count;
  } while (count < kLogPurgeMaxEntries && FindNextFileW(find.get(), &data));

  for (int i = 0; i + kLogFileKeep < count; ++i) {
    wchar_t path[MAX_PATH];
    if (FormatWide(path, MAX_PATH, L"%s%s", folder, entries[i].name) < 0) continue;
    // A file with another name elsewhere is not only ours to remove.
    if (IsPlainFile(path)) DeleteFileW(path);
  }
}

void LogFile::SortByCreationTime(PurgeEntry* entries, int index) {
  // Moves down past every entry that is not older, so among equal times the
  // entry listed later comes first.
  for (int i = index; i > 0 && !OlderThan(entries[i - 1].created, entries[i].created); --i) {
    PurgeEntry moved = entries[i];
    entries[i] = entries[i - 1];
    entries[i - 1] = moved;
  }
}

int LogFile::FormatPrefix(const wchar_t* line, wchar_t* buffer) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FormatWide(buffer, kLogPrefixedUnits, L"%d\t%02d:%02d:%02d\t[P%d]%s", g_lineCounter, int(now.wHour),
             int(now.wMinute), int(now.wSecond), int(LogProcessId()), line);
  ++g_lineCounter;
  return EndWithLineBreak(buffer, int(std::wcslen(buffer)));
}

int LogFile::FormatPrefixA(const char* line, char* buffer) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FormatNarrow(buffer, kLogPrefixedUnits, "%d\t%02d:%02d:%02d\t[P%d]%s", g_lineCounter, int(now.wHour),
               int(now.wMinute), int(now.wSecond), int(LogProcessId()), line);
  ++g_lineCounter;
  return EndWithLineBreakA(buffer, int(std::strlen(buffer)));
}

void LogFile::AppendLine(const wchar_t* line) {
  scoped_lock guard(Lock());
  if (!HasFile() || !SeekToEnd(false)) return;
  wchar_t text[kLogPrefixedUnits];
  int units = FormatPrefix(line, text);
  WriteUnits(text, size_t(units));
}

void LogFile::AppendLineA(const char* line) {
  scoped_lock guard(Lock());
  if (!HasFile() || !SeekToEnd(true)) return;
  char text[kLogPrefixedUnits];
  FormatPrefixA(line, text);
  std::wstring wide;
  Utf8ToWideString(text, wide);
  if (WriteUnits(wide.c_str(), wide.size())) DebugOutputA("write log suc");
}
