// The process-wide HTTP manager: two worker threads, one for the queries
// (version, short link, pictures) and one for the data reports, each
// performing its requests one at a time in submission order, and a
// WH_GETMESSAGE hook on the thread that first asked for the manager, through
// which completions come back. Requests wait in the manager's own queues;
// its thread messages only say that something waits.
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
  // At process exit (registered by the first Instance call): waits up to the
  // grace for the reports already queued, then drops what is left.
  static void Shutdown();
  // How long Shutdown waits for queued reports (3 s); tests widen it.
  static void SetReportsGraceAtExit(DWORD ms);
  // While set, every reply thread refuses the wake-up for its completions,
  // as a full message queue refuses it. Any thread.
  static void RefuseReplyWakeForTest(bool refuse);
  // While set, every wake-up of a worker is refused, as a full message
  // queue refuses it. Any thread.
  static void RefuseWorkWakeForTest(bool refuse);

  // Takes the request over; returns its task id, or 0 (request freed).
  int32_t Submit(http_req* request);

  // For a request that must leave even when its worker cannot take it at
  // once (the caller is that worker, or it is busy, perhaps stalled, or not
  // running): it is then performed on the calling thread, within its
  // own time-outs, and its result goes to its reply thread as usual. Returns
  // the task id, or 0 (request freed).
  int32_t SubmitOrPerform(http_req* request);

  http_mgr(const http_mgr&) = delete;
  http_mgr& operator=(const http_mgr&) = delete;

 private:
  http_mgr() = default;
  void Start();
  bool StartWorker(size_t worker);
  void RegisterMessages();
  void WaitForQueuedReports();
  int32_t NumberTask(http_req* request);  // the task id, or 0 for a request refused
  bool PostToWorker(std::unique_ptr<http_req>& request, bool takeBackWhenRefused);

  DWORD m_workerThreadIds[kWorkerCount] = {};
  volatile LONG m_taskCounter = 0;
  HHOOK m_hook = nullptr;
};

}  // namespace http_util
}  // namespace omra_kiv
