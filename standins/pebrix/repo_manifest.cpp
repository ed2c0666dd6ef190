// Parsing of manifests and fault plans (engine worker threads and the UI
// thread; no shared state).
#include "repo_manifest.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/scoped_handle.h"

namespace standin {
namespace {

// Strips spaces, tabs, CR and LF from both ends; a line of only those characters gives an empty
// string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Keeps empty fields: "a\t\tb" gives three parts with an empty middle one, a trailing tab gives an
// empty last part, and a line without tabs gives one part.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// A repository must not write outside the download folder.
bool IsSafeRelativePath(const std::string& path) {
  // A leading slash or backslash is an absolute path, and any colon is refused, so drive forms
  // like "C:x" cannot get through.
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) {
    return false;
  }
  std::string segment;
  std::istringstream in(path);
  // Each '/'-separated segment is checked: "a//b" fails on its empty segment, "a/../b" on "..",
  // and a backslash inside a segment is refused so "a\..\b" cannot hide a parent step.
  while (std::getline(in, segment, '/')) {
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos) {
      return false;
    }
  }
  return true;
}

// Base 10 with no error check: text that is not a number gives 0, and "12ms" gives 12.
int ToInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

template <typename Callback>
void ForEachLine(const std::string& text, Callback callback) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and '#' lines are judged after trimming, but the callback gets the line untrimmed,
    // only without its trailing CR; a false return from it ends the walk.
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    if (!callback(line)) return;
  }
}

}  // namespace

// Keys missing from values leave their fields as they are and unknown keys are ignored, so
// applying several maps in turn overlays them.
void FaultPlan::Apply(const std::map<std::string, std::string>& values) {
  for (const auto& entry : values) {
    const std::string& key = entry.first;
    const std::string& value = entry.second;
    if (key == "fail_at_percent")
      fail_at_percent = ToInt(value);
    else if (key == "fail_error_code")
      fail_error_code = ToInt(value);
    else if (key == "crash_at_percent")
      crash_at_percent = ToInt(value);
    else if (key == "fault_sessions")
      fault_sessions = ToInt(value);
    else if (key == "progress_interval_ms")
      progress_interval_ms = ToInt(value);
    else if (key == "progress_burst")
      progress_burst = ToInt(value);
    else if (key == "fail_at_start")
      fail_at_start = ToInt(value);
    else if (key == "progress_value") {
      progress_override = true;
      // The literal "nan" becomes a quiet NaN; other text goes through strtod, so a non-number
      // reads as 0.
      progress_value = value == "nan" ? std::nan("") : std::strtod(value.c_str(), nullptr);
    } else if (key == "set_work_path")
      set_work_path_fails = value == "fail";
    else if (key == "create_session") {
      // The flag is kept apart from the result so that a result of 0 can be forced too.
      create_session_override = true;
      create_session_result = ToInt(value);
    }
  }
}

uint64_t RepoManifest::TotalSize() const {
  uint64_t total = 0;
  for (const RepoFile& file : files) total += file.size;
  return total;
}

std::map<std::string, std::string> ParseKeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  ForEachLine(text, [&](const std::string& line) {
    const size_t equals = line.find('=');
    // File lines are skipped even when they contain '='; the split is at the first '=', so a value
    // may hold more '=' signs, and a repeated key keeps its last value.
    if (equals != std::string::npos && line.compare(0, 5, "file\t") != 0) {
      values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return true;
  });
  return values;
}

bool ParseManifest(const std::string& text, RepoManifest& manifest) {
  bool ok = true;
  manifest.values = ParseKeyValues(text);
  ForEachLine(text, [&](const std::string& line) {
    if (line.compare(0, 5, "file\t") != 0) return true;
    const std::vector<std::string> parts = SplitTabs(line);
    // Exactly five tab fields and a non-empty url are required; the first bad line stops the walk
    // and returns false, leaving the files read before it in manifest.files.
    if (parts.size() != 5 || !IsSafeRelativePath(parts[4]) || parts[3].empty()) {
      ok = false;
      return false;
    }
    RepoFile file;
    file.size = std::strtoull(parts[1].c_str(), nullptr, 10);
    file.md5 = parts[2];
    file.url = parts[3];
    file.path = parts[4];
    manifest.files.push_back(file);
    return true;
  });
  return ok;
}

std::string ReadFileText(const std::wstring& path) {
  const ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing or unopenable file gives the same empty string as an empty file; a failing ReadFile
  // ends the loop with what was read so far.
  if (!file.is_valid()) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

}  // namespace standin
