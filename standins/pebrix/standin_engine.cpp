// Engine calls of the stand-in (the program's UI thread).
#include "standin_engine.h"


#include "call_log.h"

namespace standin {
namespace {

// Bounded read of a fixed text field that an engine must not overrun.
template <typename Char, size_t N>
std::basic_string<Char> FieldText(const Char (&field)[N], size_t limit = N) {
  size_t length = 0;
  while (length < limit && field[length] != 0) ++length;
  return std::basic_string<Char>(field, length);
}

std::string Id(int32_t id) { return " id=" + std::to_string(id); }

}  // namespace

StandinEngine::StandinEngine() {
  WSADATA data;
  m_winsockReady = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  LogCall("create_pvpebrix");
}

StandinEngine::~StandinEngine() {
  m_sessions.clear();
  if (m_winsockReady) WSACleanup();
  LogCall("release_pvpebrix");
}

void StandinEngine::Reserved0() { LogCall("Reserved0"); }
void StandinEngine::Reserved2() { LogCall("Reserved2"); }

FaultPlan StandinEngine::ReadPlan(const std::wstring& workDir) const {
  FaultPlan plan;
  if (!workDir.empty()) plan.Apply(ParseKeyValues(ReadFileText(workDir + L"\\" + kPlanFileName)));
  return plan;
}

int32_t StandinEngine::SetWorkPath(const wchar_t* path) {
  m_workPath = path ? path : L"";
  const int32_t result = ReadPlan(m_workPath).set_work_path_fails ? 0 : 1;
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
  inputs.plan = ReadPlan(workDir);
  int32_t id = 0;
  if (inputs.plan.create_session_override) {
    id = inputs.plan.create_session_result;
  } else {
    id = m_nextId++;
    m_sessions[id].reset(new EngineSession(id, inputs));
  }
  LogCall("CreateSession repo_uri=" + inputs.repo_uri +
          " download_dir=" + ToUtf8(inputs.download_dir) +
          " install_dir=" + ToUtf8(FieldText(params->install_dir)) +
          " launcher_dir=" + ToUtf8(FieldText(params->launcher_dir)) +
          " work_dir=" + ToUtf8(workDir) + " channel_id=" + std::to_string(params->channel_id) +
          " game_id=" + std::to_string(params->game_id) +
          " branch_id=" + std::to_string(params->branch_id) +
          " version_id=" + std::to_string(params->version_id) +
          " vesk_game=" + std::to_string(params->vesk_game) +
          " proxy=" + FieldText(params->proxy) + " options=" + FieldText(params->options) +
          " install_script_bytes=" + std::to_string(FieldText(params->install_script).size()) +
          " -> " + std::to_string(id));
  return id;
}

EngineSession* StandinEngine::Find(int32_t id) {
  auto found = m_sessions.find(id);
  return found == m_sessions.end() ? nullptr : found->second.get();
}

int32_t StandinEngine::DestroySession(int32_t session_id) {
  LogCall("DestroySession" + Id(session_id));
  // Joins the worker: no callback for this session after the return.
  return m_sessions.erase(session_id) ? 1 : 0;
}

int32_t StandinEngine::StartSession(int32_t session_id) {
  LogCall("StartSession" + Id(session_id));
  EngineSession* session = Find(session_id);
  if (session) session->Start();
  return session ? 1 : 0;
}

int32_t StandinEngine::PauseSession(int32_t session_id) {
  LogCall("PauseSession" + Id(session_id));
  EngineSession* session = Find(session_id);
  if (session) session->Pause();
  return session ? 1 : 0;
}

int32_t StandinEngine::ResumeSession(int32_t session_id) {
  LogCall("ResumeSession" + Id(session_id));
  EngineSession* session = Find(session_id);
  if (session) session->Resume();
  return session ? 1 : 0;
}

int32_t StandinEngine::StopSession(int32_t session_id) {
  LogCall("StopSession" + Id(session_id));
  EngineSession* session = Find(session_id);
  if (session) session->Stop();
  return session ? 1 : 0;
}

int32_t StandinEngine::SetSpeedLimit(int32_t session_id, int32_t limit_kbps) {
  LogCall("SetSpeedLimit" + Id(session_id) + " limit=" + std::to_string(limit_kbps));
  EngineSession* session = Find(session_id);
  if (session) session->SetSpeedLimit(limit_kbps);
  return session ? 1 : 0;
}

int32_t StandinEngine::SetSessionEvent(int32_t session_id, PVPebrix::SessionEvent* sink) {
  LogCall("SetSessionEvent" + Id(session_id) + (sink ? " sink=set" : " sink=null"));
  EngineSession* session = Find(session_id);
  if (session) session->SetSink(sink);
  return session ? 1 : 0;
}

}  // namespace standin
