// The one log file of a run: "Logs\<exe name><start time>.log" beside the
// executable, UTF-16LE with a byte-order mark. Older files of the same
// executable are purged to the 8 newest before a new one is created. The
// folder may be changed by less trusted programs: a "Logs" that is a link or
// junction is not used, and no file is written or deleted through a link or
// a second name (common/plain_folder.h); logging then goes nowhere. Any
// thread may append; appends before Open or after Close write nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

constexpr int kLogFileKeep = 8;
constexpr int kLogPurgeMaxEntries = 64;
constexpr int kLogPrefixedUnits = 1024;

class LogFile {
 public:
  struct PurgeEntry {
    wchar_t name[MAX_PATH];
    FILETIME created;
  };

  // Opens the file once per process; later calls do nothing.
  static void Open();
  static void Close();

  static void AppendLine(const wchar_t* line);
  static void AppendLineA(const char* line);

  // `folder` ends with a backslash; only its plain files are deleted.
  static void PurgeOld(const wchar_t* folder);
  // One insertion step: moves entries[index] down to its place by age.
  static void SortByCreationTime(PurgeEntry* entries, int index);

  // "<counter>\t<hh:mm:ss>\t[P<pid>]<line>" cut at 1023 units, always ending
  // with a line break; advances the line counter. Callers hold the lock.
  static int FormatPrefix(const wchar_t* line, wchar_t* buffer /* kLogPrefixedUnits */);
  static int FormatPrefixA(const char* line, char* buffer /* kLogPrefixedUnits */);
};

// Puts broken-down time fields into their ranges before they are formatted.
void ClampTimeFields(struct tm* fields);

// The process id of every file line, taken once.
uint32_t LogProcessId();
