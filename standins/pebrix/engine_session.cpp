// The stand-in engine's session worker. The worker thread owns every
// download figure; the lock guards only the control flags and the sink.
#include "engine_session.h"

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "call_log.h"
#include "file_md5.h"
#include "http_stream.h"

namespace standin {
namespace {

// EmitProgress resamples speed only after at least this long since the last sample, so rapid emits
// repeat the previous figure.
constexpr DWORD kSpeedWindowMs = 500;
// A receive timeout more than 30 s after the last data drops the connection, and FetchInto counts
// it as a failure.
constexpr DWORD kStallLimitMs = 30000;
// Counted per file across failed opens and cut or stalled connections together; the third such
// failure fails the session.
constexpr int kOpenAttempts = 3;
constexpr int kChunkBytes = 16384;
// Fail puts this into both the QoS record and the result record.
constexpr int32_t kResultFailed = 2;

// A missing path or a directory both give false, so callers treat a directory as no file. The size
// is joined from its two 32-bit halves.
bool QuerySize(const std::wstring& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// The search starts at index 3, so for "C:\a\b\f.txt" the backslash after the drive is skipped and
// "C:\a" then "C:\a\b" are created. Folders that already exist just make the call fail, which is
// ignored.
void CreateParents(const std::wstring& filePath) {
  for (size_t slash = filePath.find(L'\\', 3); slash != std::wstring::npos;
       slash = filePath.find(L'\\', slash + 1)) {
    CreateDirectoryW(filePath.substr(0, slash).c_str(), nullptr);
  }
}

std::wstring LocalPath(const std::wstring& folder, const std::string& relative) {
  std::wstring path = FromUtf8(relative);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // Trailing separators are trimmed so exactly one joins the parts: folder "D:\dl\" with
  // "data/a.pak" gives "D:\dl\data\a.pak".
  std::wstring base = folder;
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  return base + L"\\" + path;
}

// Quotes and backslashes get a preceding backslash, and control bytes below 0x20 become a space
// instead of an escape. Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
std::string JsonEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// Download figures for one RunSteps pass, touched only by the worker, so no lock: listed against
// finished bytes, the speed sample baseline, the throttle window and the time of the last received
// data.
struct EngineSession::Transfer {
  uint64_t total = 0;
  uint64_t finished = 0;
  DWORD lastEmitTick = 0;
  DWORD speedTick = 0;
  uint64_t speedBytes = 0;
  int32_t speed = 0;
  // A limitTick of 0 means no throttle window is open yet; limitGeneration is the limit generation
  // that window was opened under.
  DWORD limitTick = 0;
  uint64_t limitBytes = 0;
  uint32_t limitGeneration = 0;
  DWORD lastDataTick = 0;

  // An empty manifest reads as 100 percent; 250 of 1000 bytes gives 25.0.
  double Percent() const {
    return total == 0 ? 100.0 : static_cast<double>(finished) * 100.0 / static_cast<double>(total);
  }
};

EngineSession::EngineSession(int32_t id, SessionInputs inputs) : m_id(id), m_inputs(std::move(inputs)) {
  // A manual-reset event that starts unset.
  m_wake.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

EngineSession::~EngineSession() {
  Stop();
  // The worker never waits on the caller, so joining cannot dead-lock; a
  // worker destroying its own session (from a callback) is not joined.
  if (m_thread.is_valid() && m_threadId != GetCurrentThreadId())
    WaitForSingleObject(m_thread.get(), INFINITE);
}

void EngineSession::SetSink(PVPebrix::SessionEvent* sink) {
  scoped_lock lock(m_lock);
  m_sink = sink;
}

PVPebrix::SessionEvent* EngineSession::Sink() {
  scoped_lock lock(m_lock);
  return m_sink;
}

void EngineSession::Start() {
  scoped_lock lock(m_lock);
  // A second Start, or a Start after Stop, does nothing. The thread id is kept so the destructor
  // can tell when it runs on the worker itself.
  if (m_thread.is_valid() || m_stopping) return;
  m_thread.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadMain, this, 0, &m_threadId)));
}

void EngineSession::Pause() {
  scoped_lock lock(m_lock);
  m_paused = true;
  // Resetting makes WaitWhilePaused block, but its wait has a timeout, so the flags are still
  // re-read periodically.
  ResetEvent(m_wake.get());
}

void EngineSession::Resume() {
  scoped_lock lock(m_lock);
  m_paused = false;
  SetEvent(m_wake.get());
}

void EngineSession::Stop() {
  scoped_lock lock(m_lock);
  m_stopping = true;
  SetEvent(m_wake.get());
}

void EngineSession::SetSpeedLimit(int32_t limitKbps) {
  scoped_lock lock(m_lock);
  // Zero or negative means no limit. Bumping the generation makes ThrottleFor open a new window
  // and cut short a sleep under the old limit.
  m_limitKbps = limitKbps > 0 ? limitKbps : 0;
  ++m_limitGeneration;
}

bool EngineSession::Stopping() {
  scoped_lock lock(m_lock);
  return m_stopping;
}

// Logs "held" once per pause and "resumed" only after having logged "held". A stop wins over a
// pause.
bool EngineSession::WaitWhilePaused() {
  bool held = false;
  for (;;) {
    {
      scoped_lock lock(m_lock);
      if (m_stopping) return true;
      if (!m_paused) {
        if (held) LogCall("worker resumed session=" + std::to_string(m_id));
        return false;
      }
    }
    if (!held) {
      // From here no byte comes until the resume; the windowed test waits for this line.
      held = true;
      LogCall("worker held session=" + std::to_string(m_id));
    }
    // The 100 ms bound re-reads the flags even if an event change is missed between the check and
    // the wait.
    WaitForSingleObject(m_wake.get(), 100);
  }
}

// Any exception from Run is logged and swallowed so it cannot end the process; the thread returns
// 0 either way.
unsigned __stdcall EngineSession::ThreadMain(void* self) {
  try {
    static_cast<EngineSession*>(self)->Run();
  } catch (...) {
    LogCall("worker: unexpected exception");
  }
  return 0;
}

void EngineSession::Run() {
  m_startTick = GetTickCount();
  const Outcome outcome = RunSteps();
  // Only a stop is logged here; Fail logs failures and CheckFaults logs crashes.
  if (outcome == Outcome::kStopped) LogCall("worker stopped session=" + std::to_string(m_id));
}

EngineSession::Outcome EngineSession::RunSteps() {
  // Built from the input plan alone, so a start failure can fire before any manifest fetch.
  // fault_sessions below 0 targets every session, otherwise only ids up to it: with 1, sessions 0
  // and 1 fail and 2 runs.
  FaultPlan early;
  early.Apply(m_inputs.plan);
  if (early.fail_at_start >= 0 && (early.fault_sessions < 0 || m_id <= early.fault_sessions)) {
    return Fail(kSessionStepInitializing, early.fail_at_start, "planned failure at start");
  }
  EmitProgress(kSessionStepInitializing, 0, nullptr);
  std::string text;
  std::string error;
  if (!HttpGetText(m_inputs.repo_uri, text, error)) {
    return Fail(kSessionStepInitializing, kErrManifestFetch, "manifest: " + error);
  }
  if (!ParseManifest(text, m_manifest)) {
    return Fail(kSessionStepInitializing, kErrManifestFormat, "manifest malformed");
  }
  // Repository values are applied first and inputs second, so for a shared key the later Apply
  // decides.
  m_plan.Apply(m_manifest.values);
  m_plan.Apply(m_inputs.plan);
  if (Stopping()) return Outcome::kStopped;
  EmitProgress(kSessionStepInitializing, 100, nullptr);

  Transfer transfer;
  transfer.total = m_manifest.TotalSize();
  m_downloadStartTick = GetTickCount();
  transfer.speedTick = transfer.lastDataTick = m_downloadStartTick;
  // The first downloading event goes out before any file, with the percent taken from the manifest
  // total.
  EmitProgress(kSessionStepDownloading, transfer.Percent(), &transfer);
  if (m_plan.progress_burst > 0) LogCall("progress burst session=" + std::to_string(m_id));
  // Back-to-back progress events with no work between them, ending early on a stop.
  for (int i = 0; i < m_plan.progress_burst && !Stopping(); ++i) {
    EmitProgress(kSessionStepDownloading, transfer.Percent(), &transfer);
  }
  // Checked once before any file, so a planned percent of 0 fires before a byte is fetched.
  Outcome outcome = CheckFaults(transfer);
  if (outcome != Outcome::kDone) return outcome;
  for (const RepoFile& file : m_manifest.files) {
    outcome = DownloadFile(file, transfer);
    if (outcome != Outcome::kDone) return outcome;
  }
  // After the last file comes a 100 percent event and a success result for downloading. The
  // installing step does no work, only emitting 0 and 100 around a stop check before the QoS
  // record and the final result.
  EmitProgress(kSessionStepDownloading, 100, &transfer);
  EmitResult(kSessionResultSuccess, kSessionStepDownloading, 0);

  EmitProgress(kSessionStepInstalling, 0, &transfer);
  if (Stopping()) return Outcome::kStopped;
  EmitProgress(kSessionStepInstalling, 100, &transfer);
  EmitQos(kSessionResultSuccess, 0, std::string());
  EmitResult(kSessionResultSuccess, kSessionStepInstalling, 0);
  return Outcome::kDone;
}

EngineSession::Outcome EngineSession::DownloadFile(const RepoFile& file, Transfer& transfer) {
  const std::wstring target = LocalPath(m_inputs.download_dir, file.path);
  uint64_t existing = 0;
  // A target that already matches the listed size and MD5 counts as finished without any network
  // traffic. Faults are still checked because the percent moved.
  if (QuerySize(target, existing) && existing == file.size && FileMd5Hex(target) == file.md5) {
    transfer.finished += file.size;
    EmitProgress(kSessionStepDownloading, transfer.Percent(), &transfer);
    return CheckFaults(transfer);
  }
  // Parent folders must exist before the part file can be created in FetchInto.
  CreateParents(target);
  const std::wstring partPath = target + L".pbxpart";
  if (file.size == 0) {
    // Nothing to fetch: an empty part is the whole file.
    ScopedHandle empty(CreateFileW(partPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  // For an empty file the loop in FetchInto never runs, and the empty part created above is what
  // gets hashed and renamed.
  const Outcome outcome = FetchInto(file, partPath, transfer);
  if (outcome != Outcome::kDone) return outcome;
  if (FileMd5Hex(partPath) != file.md5) {
    // A corrupt part must not be resumed by the next attempt.
    DeleteFileW(partPath.c_str());
    return Fail(kSessionStepDownloading, kErrChecksum, "md5 mismatch: " + file.path);
  }
  // Replaces any older target. On failure the verified part keeps its name.
  if (!MoveFileExW(partPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return Fail(kSessionStepDownloading, kErrWriteFile, "rename failed: " + file.path);
  }
  return Outcome::kDone;
}

EngineSession::Outcome EngineSession::FetchInto(const RepoFile& file, const std::wstring& partPath,
                                                Transfer& transfer) {
  Url url;
  // Host and port come from the repository URI and the path from the file entry, so every file is
  // fetched from the repository's server.
  if (!ParseUrl(m_inputs.repo_uri, url)) {
    return Fail(kSessionStepDownloading, kErrNetwork, "bad repository URI");
  }
  url.path = file.url;
  uint64_t offset = 0;
  // The length of an existing part is the resume offset, and a part longer than the listed size is
  // discarded. The resumed bytes are added to finished so the percent includes them.
  if (QuerySize(partPath, offset) && offset > file.size) {
    DeleteFileW(partPath.c_str());
    offset = 0;
  }
  transfer.finished += offset;
  int failures = 0;
  std::vector<char> buffer(kChunkBytes);
  while (offset < file.size) {
    // Checked before each connection; a pause in the inner loop lands here and holds until resume
    // or stop.
    if (WaitWhilePaused()) return Outcome::kStopped;
    HttpStream stream;
    if (!stream.Open(url, offset)) {
      if (++failures >= kOpenAttempts) {
        return Fail(kSessionStepDownloading, kErrNetwork, file.path + ": " + stream.error());
      }
      Sleep(300);
      continue;
    }
    if (stream.body_offset() != offset) {
      // The server ignored the range: start the file over.
      transfer.finished -= offset;
      offset = 0;
      // A 200 reply reports offset 0 and restarts the file; a 206 from some other offset cannot be
      // used and fails the file.
      if (stream.body_offset() != 0) {
        return Fail(kSessionStepDownloading, kErrNetwork, file.path + ": unexpected range");
      }
    }
    // Reopened for each connection. Moving to the offset and truncating there drops any stale
    // tail, all of it when restarting at 0.
    ScopedHandle part(CreateFileW(partPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!part.is_valid() || !SetFilePointerEx(part.get(), position, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(part.get())) {
      return Fail(kSessionStepDownloading, kErrWriteFile, "cannot write " + file.path);
    }
    // The stall clock restarts with the new connection, and limitTick 0 makes ThrottleFor open a
    // fresh window.
    transfer.lastDataTick = GetTickCount();
    transfer.limitTick = 0;
    bool reopen = false;
    while (!reopen && offset < file.size) {
      {
        scoped_lock lock(m_lock);
        if (m_stopping) return Outcome::kStopped;
        // A pause drops the connection; the resume asks for the rest by range.
        if (m_paused) break;
      }
      int capacity = kChunkBytes;
      {
        scoped_lock lock(m_lock);
        // About a twentieth of a second's allowance per read, held between 512 and 16384 bytes: a
        // 100 KB/s limit gives 102400 / 20 = 5120 bytes.
        if (m_limitKbps > 0) capacity = std::max(512, std::min(kChunkBytes, m_limitKbps * 1024 / 20));
      }
      int received = 0;
      switch (stream.Read(buffer.data(), capacity, received)) {
        case HttpStream::ReadResult::kData: {
          // Bytes beyond the listed size fail the file instead of growing the part.
          if (offset + received > file.size) {
            return Fail(kSessionStepDownloading, kErrSize, file.path + ": longer than listed");
          }
          DWORD written = 0;
          if (!WriteFile(part.get(), buffer.data(), received, &written, nullptr) ||
              written != static_cast<DWORD>(received)) {
            return Fail(kSessionStepDownloading, kErrWriteFile, "cannot write " + file.path);
          }
          offset += received;
          const Outcome outcome = AfterBytes(transfer, received);
          if (outcome != Outcome::kDone) return outcome;
          break;
        }
        case HttpStream::ReadResult::kTimeout:
          if (GetTickCount() - transfer.lastDataTick > kStallLimitMs) reopen = true;
          // The timeout emit keeps events flowing while stalled; once the speed window passes, the
          // speed drops to 0.
          EmitProgress(kSessionStepDownloading, transfer.Percent(), &transfer);
          break;
        case HttpStream::ReadResult::kEnd:
        case HttpStream::ReadResult::kError:
          // An end or error after the last byte is not a cut, since the outer loop stops at offset
          // == size.
          if (offset < file.size) reopen = true;
          break;
      }
    }
    // Only a cut or stall counts here; leaving for a pause does not.
    if (reopen && ++failures >= kOpenAttempts) {
      return Fail(kSessionStepDownloading, kErrNetwork, file.path + ": transfer cut");
    }
  }
  return Outcome::kDone;
}

// m_transferred counts only bytes received this session, not resumed or skipped ones, and feeds
// speed and QoS. Progress is emitted at most once per progress_interval_ms.
EngineSession::Outcome EngineSession::AfterBytes(Transfer& transfer, DWORD bytes) {
  transfer.finished += bytes;
  m_transferred += bytes;
  transfer.lastDataTick = GetTickCount();
  ThrottleFor(transfer, bytes);
  if (GetTickCount() - transfer.lastEmitTick >= static_cast<DWORD>(m_plan.progress_interval_ms)) {
    EmitProgress(kSessionStepDownloading, transfer.Percent(), &transfer);
  }
  return CheckFaults(transfer);
}

EngineSession::Outcome EngineSession::CheckFaults(Transfer& transfer) {
  // Sessions outside fault_sessions never fault. A crash is checked before a failure, and it emits
  // no result or QoS, only OnSessionCrash when a sink is set; then the worker ends.
  if (m_plan.fault_sessions >= 0 && m_id > m_plan.fault_sessions) return Outcome::kDone;
  const double percent = transfer.Percent();
  if (m_plan.crash_at_percent >= 0 && percent >= m_plan.crash_at_percent) {
    if (PVPebrix::SessionEvent* sink = Sink()) {
      LogCall("event crash session=" + std::to_string(m_id));
      sink->OnSessionCrash(m_id);
    }
    return Outcome::kCrashed;
  }
  if (m_plan.fail_at_percent >= 0 && percent >= m_plan.fail_at_percent) {
    return Fail(kSessionStepDownloading, m_plan.fail_error_code, "planned failure");
  }
  return Outcome::kDone;
}

// Sleeps until the bytes in the current window fit the limit, in steps of at most 20 ms, and quits
// early on stop, pause or a new limit.
void EngineSession::ThrottleFor(Transfer& transfer, DWORD bytes) {
  int32_t limit = 0;
  uint32_t generation = 0;
  {
    scoped_lock lock(m_lock);
    limit = m_limitKbps;
    generation = m_limitGeneration;
  }
  const DWORD now = GetTickCount();
  if (limit <= 0) return;
  // A new limit, or a new connection (limitTick 0), starts a new window.
  if (generation != transfer.limitGeneration || transfer.limitTick == 0) {
    transfer.limitGeneration = generation;
    transfer.limitTick = now;
    transfer.limitBytes = 0;
  }
  transfer.limitBytes += bytes;
  // At 100 KB/s, 5120 bytes are due at 5120 * 1000 / 102400 = 50 ms after the window opened; at 20
  // ms elapsed it sleeps 20 and then 10.
  const uint64_t dueMs = transfer.limitBytes * 1000 / (static_cast<uint64_t>(limit) * 1024);
  for (;;) {
    const DWORD elapsed = GetTickCount() - transfer.limitTick;
    if (elapsed >= dueMs || Stopping()) return;
    Sleep(static_cast<DWORD>(std::min<uint64_t>(dueMs - elapsed, 20)));
    {
      scoped_lock lock(m_lock);
      if (m_paused || m_limitGeneration != generation) return;
    }
  }
}

void EngineSession::EmitProgress(int32_t step, double progress, Transfer* transfer) {
  // The record is zeroed and freed when this method returns, so the sink may use it only during
  // the callback. Progress is clamped to 0 to 100 unless the plan overrides it.
  std::unique_ptr<SessionProgress> record(new SessionProgress);
  std::memset(record.get(), 0, sizeof(SessionProgress));
  record->action = 0;
  record->step = step;
  record->progress =
      m_plan.progress_override ? m_plan.progress_value : std::min(100.0, std::max(0.0, progress));
  if (transfer) {
    const DWORD now = GetTickCount();
    const DWORD window = now - transfer->speedTick;
    if (window >= kSpeedWindowMs) {
      const uint64_t bytes = m_transferred - transfer->speedBytes;
      // In KB/s: 1048576 bytes over a 500 ms window give 1048576 * 1000 / 500 / 1024 = 2048.
      transfer->speed = static_cast<int32_t>(bytes * 1000 / window / 1024);
      transfer->speedTick = now;
      transfer->speedBytes = m_transferred;
      m_maxSpeed = std::max(m_maxSpeed, transfer->speed);
    }
    transfer->lastEmitTick = now;
    record->finished_size = transfer->finished;
    record->total_size = transfer->total;
    record->speed = transfer->speed;
    if (transfer->speed > 0 && transfer->total > transfer->finished) {
      // Seconds left at the current speed, rounded up to 1 so a nearly finished download never
      // reads 0; with no speed or nothing left it stays 0.
      record->remain_time = static_cast<int32_t>((transfer->total - transfer->finished) / 1024 /
                                                 static_cast<uint64_t>(transfer->speed));
      if (record->remain_time == 0) record->remain_time = 1;
    }
  }
  if (PVPebrix::SessionEvent* sink = Sink()) {
    // Logs only when the step differs from the last one logged, so repeated events of one step
    // write one line.
    if (step != m_lastStepLogged) {
      m_lastStepLogged = step;
      LogCall("event progress session=" + std::to_string(m_id) + " step=" + std::to_string(step));
    }
    sink->OnSessionProgress(record.get());
  }
}

void EngineSession::EmitResult(int32_t result, int32_t step, int32_t errorCode) {
  std::unique_ptr<SessionResult> record(new SessionResult);
  std::memset(record.get(), 0, sizeof(SessionResult));
  record->result = result;
  record->step = step;
  record->error_code = errorCode;
  // Without a sink neither the log line nor the callback happens.
  if (PVPebrix::SessionEvent* sink = Sink()) {
    LogCall("event result session=" + std::to_string(m_id) + " result=" + std::to_string(result) +
            " step=" + std::to_string(step) + " error_code=" + std::to_string(errorCode));
    sink->OnSessionResult(record.get());
  }
}

void EngineSession::EmitQos(int32_t result, int32_t errorCode, const std::string& errorMessage) {
  const DWORD now = GetTickCount();
  // If the download never began (a manifest failure, for example), download time and average speed
  // are 0. duration is in seconds since Run; init_time is the milliseconds before the download
  // started.
  const DWORD downloadMs = m_downloadStartTick ? now - m_downloadStartTick : 0;
  const uint64_t averageKbps = downloadMs ? m_transferred * 1000 / downloadMs / 1024 : 0;
  const std::string json = "{\"action\":0,\"target_branch_id\":0,\"result\":" + std::to_string(result) +
                           ",\"error_code\":" + std::to_string(errorCode) + ",\"error_msg\":\"" +
                           JsonEscape(errorMessage) +
                           "\",\"avg_download_speed\":" + std::to_string(averageKbps) +
                           ",\"max_download_speed\":" + std::to_string(m_maxSpeed) +
                           ",\"duration\":" + std::to_string((now - m_startTick) / 1000) +
                           ",\"download_duration\":" + std::to_string(downloadMs / 1000) +
                           ",\"sync_mode\":0,\"zone_id\":0,\"init_time\":" +
                           std::to_string(m_downloadStartTick ? m_downloadStartTick - m_startTick : 0) +
                           ",\"local_version\":\"0.0.0.0\",\"target_version_id\":" + TargetVersionId() + "}";
  // Sized to the header up to report_data plus the JSON and its NUL, so the variable-length text
  // lies inside the record. It is freed after the callback.
  std::vector<char> block(offsetof(SessionQosData, report_data) + json.size() + 1, 0);
  SessionQosData* record = reinterpret_cast<SessionQosData*>(block.data());
  record->report_type = 0;
  std::memcpy(record->report_data, json.c_str(), json.size() + 1);
  if (PVPebrix::SessionEvent* sink = Sink()) {
    LogCall("event qos session=" + std::to_string(m_id) + " " + json);
    sink->OnSessionQosData(record);
  }
}

// The repository may name its version as a number (four 16-bit parts).
std::string EngineSession::TargetVersionId() const {
  // A missing key gives "0". The value is reparsed as decimal and reprinted, so "12abc" gives "12"
  // and text with no leading digits gives "0", keeping the unquoted JSON field numeric.
  const auto found = m_manifest.values.find("target_version_id");
  if (found == m_manifest.values.end()) return "0";
  return std::to_string(std::strtoull(found->second.c_str(), nullptr, 10));
}

// Logs, then emits QoS and the result with the same error code, and returns kFailed so every
// caller unwinds.
EngineSession::Outcome EngineSession::Fail(int32_t step, int32_t errorCode, const std::string& message) {
  LogCall("worker failure session=" + std::to_string(m_id) + " " + message);
  EmitQos(kResultFailed, errorCode, message);
  EmitResult(kResultFailed, step, errorCode);
  return Outcome::kFailed;
}

}  // namespace standin
