// Engine calls of the stand-in (the program's UI thread).
#include "standin_engine.h"

#include "call_log.h"

namespace standin {
namespace {

// Bounded read of a fixed text field that an engine must not overrun.
template <typename Char, size_t N>
std::basic_string<Char> FieldText(const Char (&field)[N], size_t limit = N) {
  // Counts up to the first NUL or to limit, whichever comes first, so a field filled without a
  // terminator yields limit characters and nothing past it is read.
  size_t length = 0;
  while (length < limit && field[length] != 0) ++length;
  return std::basic_string<Char>(field, length);
}

// Builds the log suffix: 7 gives " id=7".
std::string Id(int32_t id) { return " id=" + std::to_string(id); }

}  // namespace

StandinEngine::StandinEngine() {
  WSADATA data;
  // The result is kept so the destructor calls WSACleanup only after a successful startup.
  m_winsockReady = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  LogCall("create_pvpebrix");
}

StandinEngine::~StandinEngine() {
  // Sessions go first: destroying one joins its worker, so none is still running when Winsock is
  // cleaned up.
  m_sessions.clear();
  if (m_winsockReady) WSACleanup();
  LogCall("release_pvpebrix");
}

void StandinEngine::Reserved0() { LogCall("Reserved0"); }
void StandinEngine::Reserved2() { LogCall("Reserved2"); }

std::map<std::string, std::string> StandinEngine::ReadPlan(const std::wstring& workDir) const {
  // No work folder or no plan file gives an empty map, and FaultPlan then keeps its defaults.
  if (workDir.empty()) return {};
  return ParseKeyValues(ReadFileText(workDir + L"\\" + kPlanFileName));
}

int32_t StandinEngine::SetWorkPath(const wchar_t* path) {
  // A null path is stored as empty; the plan file is reread on every call, so editing it changes
  // the next result.
  m_workPath = path ? path : L"";
  FaultPlan plan;
  plan.Apply(ReadPlan(m_workPath));
  const int32_t result = plan.set_work_path_fails ? 0 : 1;
  LogCall("SetWorkPath path=" + ToUtf8(m_workPath) + " -> " + std::to_string(result));
  return result;
}

int32_t StandinEngine::CreateSession(const SessionParams* params) {
  if (!params) {
    LogCall("CreateSession params=null -> 0");
    return 0;
  }
  SessionInputs inputs;
  inputs.repo_uri = FieldText(params->repo_uri);
  inputs.download_dir = FieldText(params->download_dir, 512);
  const std::wstring workDir = FieldText(params->work_dir);
  // The plan comes from the session's own work_dir, not from the path given to SetWorkPath.
  inputs.plan = ReadPlan(workDir);
  FaultPlan plan;
  plan.Apply(inputs.plan);
  int32_t id = 0;
  if (plan.create_session_override) {
    // The forced id is returned without creating a session, so later calls with it return 0 unless
    // it matches a session created earlier.
    id = plan.create_session_result;
  } else {
    // Ids start at 1 and only grow; an id freed by DestroySession is not handed out again.
    id = m_nextId++;
    m_sessions[id].reset(new EngineSession(id, inputs));
  }
  LogCall("CreateSession repo_uri=" + inputs.repo_uri + " download_dir=" + ToUtf8(inputs.download_dir) +
          " install_dir=" + ToUtf8(FieldText(params->install_dir)) +
          " launcher_dir=" + ToUtf8(FieldText(params->launcher_dir)) + " work_dir=" + ToUtf8(workDir) +
          " channel_id=" + std::to_string(params->channel_id) +
          " game_id=" + std::to_string(params->game_id) + " branch_id=" + std::to_string(params->branch_id) +
          " version_id=" + std::to_string(params->version_id) +
          " vesk_game=" + std::to_string(params->vesk_game) + " proxy=" + FieldText(params->proxy) +
          " options=" + FieldText(params->options) + " install_script_bytes=" +
          std::to_string(FieldText(params->install_script).size()) + " -> " + std::to_string(id));
  return id;
}

int32_t StandinEngine::Call(const char* name, int32_t id, const std::string& arguments,
                            const std::function<void(EngineSession&)>& action) {
  // The call is logged even for an unknown id; a known session gives 1 whatever the action does.
  LogCall(name + Id(id) + arguments);
  auto found = m_sessions.find(id);
  if (found == m_sessions.end()) return 0;
  action(*found->second);
  return 1;
}

int32_t StandinEngine::DestroySession(int32_t session_id) {
  LogCall("DestroySession" + Id(session_id));
  // Joins the worker: no callback for this session after the return.
  return m_sessions.erase(session_id) ? 1 : 0;
}

int32_t StandinEngine::StartSession(int32_t session_id) {
  return Call("StartSession", session_id, "", [](EngineSession& s) { s.Start(); });
}

int32_t StandinEngine::PauseSession(int32_t session_id) {
  return Call("PauseSession", session_id, "", [](EngineSession& s) { s.Pause(); });
}

int32_t StandinEngine::ResumeSession(int32_t session_id) {
  return Call("ResumeSession", session_id, "", [](EngineSession& s) { s.Resume(); });
}

int32_t StandinEngine::StopSession(int32_t session_id) {
  return Call("StopSession", session_id, "", [](EngineSession& s) { s.Stop(); });
}

int32_t StandinEngine::SetSpeedLimit(int32_t session_id, int32_t limit_kbps) {
  return Call("SetSpeedLimit", session_id, " limit=" + std::to_string(limit_kbps),
              [=](EngineSession& s) { s.SetSpeedLimit(limit_kbps); });
}

int32_t StandinEngine::SetSessionEvent(int32_t session_id, PVPebrix::SessionEvent* sink) {
  // The log records only whether a sink was given; the pointer is passed to the session as it is.
  return Call("SetSessionEvent", session_id, sink ? " sink=set" : " sink=null",
              [=](EngineSession& s) { s.SetSink(sink); });
}

}  // namespace standin
