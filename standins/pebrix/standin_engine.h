// The stand-in engine object: a table of sessions behind the engine
// interface, with every call written to the call log. The program calls
// it from its UI thread; sessions call back from their worker threads.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/pebrix_engine.h"
#include "engine_session.h"

namespace standin {

// The fault plan's file name in the work folder.
constexpr wchar_t kPlanFileName[] = L"standin_plan.txt";

class StandinEngine final : public PVPebrix::Engine {
 public:
  StandinEngine();
  ~StandinEngine();
  StandinEngine(const StandinEngine&) = delete;
  StandinEngine& operator=(const StandinEngine&) = delete;

  void Reserved0() override;
  int32_t SetWorkPath(const wchar_t* path) override;
  void Reserved2() override;
  int32_t CreateSession(const SessionParams* params) override;
  int32_t DestroySession(int32_t session_id) override;
  int32_t StartSession(int32_t session_id) override;
  int32_t PauseSession(int32_t session_id) override;
  int32_t ResumeSession(int32_t session_id) override;
  int32_t StopSession(int32_t session_id) override;
  int32_t SetSpeedLimit(int32_t session_id, int32_t limit_kbps) override;
  int32_t SetSessionEvent(int32_t session_id, PVPebrix::SessionEvent* sink) override;

 private:
  std::map<std::string, std::string> ReadPlan(const std::wstring& workDir) const;
  // Logs the call; runs the action on the session when the id is known.
  int32_t Call(const char* name, int32_t id, const std::string& arguments,
               const std::function<void(EngineSession&)>& action);

  std::wstring m_workPath;
  std::map<int32_t, std::unique_ptr<EngineSession>> m_sessions;
  int32_t m_nextId = 1;
  bool m_winsockReady = false;
};

}  // namespace standin
