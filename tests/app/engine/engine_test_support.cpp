/*
 * RecordingSink takes the engine's session callbacks on whatever thread makes them, appends each
 * to its list under m_lock and signals two events: m_ended once a final event arrives, and
 * m_changed on every event. The wait methods loop on m_changed and recheck conditions against
 * snapshots copied under the lock, so a test reads consistent lists while callbacks keep arriving.
 * The free functions read and write whole files, find the engine folder beside the test
 * executable, and turn the call log kept there into call names.
 */
#include "engine_test_support.h"

#include <cstring>
#include <sstream>

RecordingSink::RecordingSink() {
  // m_ended is manual-reset: once set it stays set, so every later WaitForEnd returns at once.
  // m_changed is auto-reset: it wakes one wait and clears itself.
  m_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

RecordingSink::~RecordingSink() {
  CloseHandle(m_ended);
  CloseHandle(m_changed);
}

void RecordingSink::OnSessionProgress(const SessionProgress* p) {
  {
    scoped_lock hold(m_lock);
    // The tick records when the callback arrived; SpeedLimitHoldsTheMeasuredRate computes its rate
    // from these stamps.
    m_progress.push_back(
        {GetTickCount(), p->step, p->progress, p->finished_size, p->total_size, p->speed, p->remain_time});
  }
  // Set after the lock is released, so a woken waiter does not block on a lock that is still held.
  SetEvent(m_changed);
}

void RecordingSink::OnSessionResult(const SessionResult* r) {
  {
    scoped_lock hold(m_lock);
    m_results.push_back(*r);
  }
  SetEvent(m_changed);
  // A failure ends the session at any step, but a success ends it only at installing; a success at
  // an earlier step is recorded without ending.
  if (r->result != kSessionResultSuccess || r->step == kSessionStepInstalling) SetEvent(m_ended);
}

void RecordingSink::OnSessionCrash(int32_t session_id) {
  {
    scoped_lock hold(m_lock);
    m_crashes.push_back(session_id);
  }
  SetEvent(m_changed);
  SetEvent(m_ended);
}

void RecordingSink::OnSessionQosData(const SessionQosData* data) {
  {
    scoped_lock hold(m_lock);
    // Report type 0 with data "{...}" is stored as "0:{...}".
    m_qos.push_back(std::to_string(data->report_type) + ":" + data->report_data);
  }
  SetEvent(m_changed);
}

bool RecordingSink::WaitForEnd(DWORD timeoutMs) {
  return WaitForSingleObject(m_ended, timeoutMs) == WAIT_OBJECT_0;
}

namespace {

// Waits on `changed` until `reached` holds; false once timeoutMs have gone.
template <typename Condition>
bool WaitOnEvents(HANDLE changed, DWORD timeoutMs, Condition reached) {
  // Tick differences use unsigned subtraction, so they stay right when GetTickCount wraps.
  const DWORD start = GetTickCount();
  for (;;) {
    // The condition is checked before any wait, so a state reached before the call returns true at
    // once.
    if (reached()) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    // With 5000 ms allowed and 1200 spent, this waits at most 3800 ms. A wake from any event or a
    // timeout loops back to the check.
    WaitForSingleObject(changed, timeoutMs - spent);
  }
}

}  // namespace

bool RecordingSink::WaitForBytes(uint64_t bytes, DWORD timeoutMs) {
  return WaitOnEvents(m_changed, timeoutMs, [&] {
    for (const ProgressSample& sample : progress()) {
      // Any downloading sample counts, not only the latest one.
      if (sample.step == kSessionStepDownloading && sample.finished >= bytes) return true;
    }
    return false;
  });
}

bool RecordingSink::WaitForEventCount(size_t count, DWORD timeoutMs) {
  return WaitOnEvents(m_changed, timeoutMs, [&] { return event_count() >= count; });
}

bool RecordingSink::WaitUntilQuiet(DWORD quietMs, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    // Each round waits quietMs for one event beyond the current count. A round with none returns
    // true. With quietMs 300, events every 100 ms keep the loop going until timeoutMs has passed.
    if (!WaitForEventCount(event_count() + 1, quietMs)) return true;
  }
  return false;
}

namespace {

template <typename T>
T CopyLocked(critical_section& lock, const T& value) {
  scoped_lock hold(lock);
  return value;
}

}  // namespace

std::vector<ProgressSample> RecordingSink::progress() const { return CopyLocked(m_lock, m_progress); }
std::vector<SessionResult> RecordingSink::results() const { return CopyLocked(m_lock, m_results); }
std::vector<int32_t> RecordingSink::crashes() const { return CopyLocked(m_lock, m_crashes); }
std::vector<std::string> RecordingSink::qos_texts() const { return CopyLocked(m_lock, m_qos); }

size_t RecordingSink::event_count() const {
  scoped_lock hold(m_lock);
  // Each callback adds one entry to exactly one list, so this count rises by one per event.
  return m_progress.size() + m_results.size() + m_crashes.size() + m_qos.size();
}

std::wstring CurrentDir() {
  wchar_t path[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, path);
  return path;
}

bool ReadWholeFile(const std::wstring& path, std::string& data) {
  // The share modes let this read files that another handle still has open for writing. It reads
  // in 64 KiB blocks until ReadFile fails or returns 0 bytes.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  data.clear();
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) data.append(buffer, read);
  CloseHandle(file);
  return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& data) {
  // CREATE_ALWAYS truncates an existing file. This succeeds only if one WriteFile writes every
  // byte.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                  written == data.size();
  CloseHandle(file);
  return ok;
}

bool FileExistsW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A directory counts as not existing.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint64_t FileSizeW(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // Joins the high and low 32-bit halves. A missing file gives 0, the same as an empty one.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::wstring TestEngineFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe = path;
  // "C:\t\engine_tests.exe" becomes "C:\t\engine_tests_pebrix".
  exe = exe.substr(0, exe.rfind(L'.'));
  return exe + L"_pebrix";
}

std::vector<std::string> ReadCallLog() {
  std::string text;
  ReadWholeFile(TestEngineFolder() + L"\\PebrixProxy.calls.log", text);
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the CR of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void ClearCallLog() { DeleteFileW((TestEngineFolder() + L"\\PebrixProxy.calls.log").c_str()); }

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const std::string& line : ReadCallLog()) {
    // Lines starting "event " or "worker " are skipped. A call's name is the text before the first
    // space, or the whole line if it has none.
    if (line.compare(0, 6, "event ") == 0 || line.compare(0, 7, "worker ") == 0) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}
