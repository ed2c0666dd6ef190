// The stand-in repository's manifest and the fault plan. Both are UTF-8
// text: "key=value" lines, and in the manifest one line per file:
//   file<TAB>size<TAB>md5<TAB>url-path<TAB>relative/path
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

struct RepoFile {
  uint64_t size = 0;
  std::string md5;   // lower-case hex
  std::string url;   // absolute path on the repository's server
  std::string path;  // relative, '/' separated
};

// Faults a repository or a plan file can ask for.
struct FaultPlan {
  int fail_at_percent = -1;  // -1: never
  int fail_error_code = 0;
  int crash_at_percent = -1;
  bool set_work_path_fails = false;
  bool create_session_override = false;
  int create_session_result = 0;
  int fault_sessions = -1;         // the faults hit sessions 1..N only; -1: every session
  int progress_interval_ms = 100;  // least time between two download progress records
  bool progress_override = false;  // every progress record carries progress_value as its percent
  double progress_value = 0;       // any double, "nan" included
  int progress_burst = 0;          // progress records sent back to back when the download step begins
  int fail_at_start = -1;          // -1: never; else the code of a failure sent before any progress
  // Overlays the keys set in other onto this plan.
  void Apply(const std::map<std::string, std::string>& values);
};

struct RepoManifest {
  std::vector<RepoFile> files;
  std::map<std::string, std::string> values;
  uint64_t TotalSize() const;
};

// False when a file line is malformed or a path leaves the download folder.
bool ParseManifest(const std::string& text, RepoManifest& manifest);
std::map<std::string, std::string> ParseKeyValues(const std::string& text);
// Reads a whole file; empty when missing.
std::string ReadFileText(const std::wstring& path);

}  // namespace standin
