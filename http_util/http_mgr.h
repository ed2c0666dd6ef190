// The process-wide HTTP manager: one worker thread that performs requests
// one at a time in submission order, and a WH_GETMESSAGE hook on the thread
// that first asked for the manager, through which completions come back.
// Requests wait in the manager's own queues; its thread messages only say
// that something waits.
#pragma once

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <cstdint>
#include <memory>

#include "http_util/http_req.h"

namespace omra_kiv {
namespace http_util {

class http_mgr {
 public:
  // The first call, from any thread, starts the manager (once per process)
  // and hooks that thread's message retrieval.
  static http_mgr& Instance();
  static bool Exists();  // for tests: has Instance run yet?
  static void Shutdown();
  // While set, every reply thread refuses the wake-up for its completions,
  // as a full message queue refuses it. Any thread.
  static void RefuseReplyWakeForTest(bool refuse);

  // Takes the request over; returns its task id, or 0 (request freed).
  int32_t Submit(http_req* request);

  // For a request that must leave even when the worker cannot take it at
  // once (the caller is the worker, or the worker is busy, perhaps stalled,
  // or not running): it is then performed on the calling thread, within its
  // own time-outs, and its result goes to its reply thread as usual. Returns
  // the task id, or 0 (request freed).
  int32_t SubmitOrPerform(http_req* request);

  http_mgr(const http_mgr&) = delete;
  http_mgr& operator=(const http_mgr&) = delete;

 private:
  http_mgr() = default;
  void Start();
  bool StartWorker();
  void RegisterMessages();
  int32_t NumberTask(http_req* request);  // the task id, or 0 for a request refused
  bool PostToWorker(std::unique_ptr<http_req>& request);

  DWORD m_workerThreadId = 0;
  volatile LONG m_taskCounter = 0;
  HHOOK m_hook = nullptr;
};

}  // namespace http_util
}  // namespace omra_kiv
