// The HTTP manager: lazy start on the first caller's thread, the worker
// thread's loop, submission and the message hook that runs completions.
// Submission may come from any thread; completions run on reply threads.
#include "http_util/http_mgr.h"

#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "common/logger.h"
#include "common/scoped_handle.h"

namespace omra_kiv {
namespace http_util {
namespace {

constexpr DWORD kWorkerStartWaitMs = 5000;
// What the reports queued at the exit get in all before the exit goes on.
constexpr DWORD kReportsGraceMs = 3000;
// To the reports worker at the exit: everything queued before it has gone.
constexpr UINT kReportsSentMsg = WM_APP + 1;

volatile LONG g_started = 0;
volatile LONG g_created = 0;
UINT g_doWorkMsg = 0;
UINT g_workFinishMsg = 0;
UINT g_progressMsg = 0;
http_mgr* g_instance = nullptr;
// Requests posted to each worker and not yet performed: while it is not 0
// that worker is busy, perhaps stalled on a service until its time-out.
volatile LONG g_pending[kWorkerCount] = {};
volatile LONG g_reportsGraceMs = kReportsGraceMs;
// Set by the reports worker when it reaches kReportsSentMsg. Made once and
// never closed: a worker that gets there after the exit stopped waiting
// still sets it.
HANDLE g_reportsSent = nullptr;

size_t IndexOf(Worker worker) { return static_cast<size_t>(worker) % kWorkerCount; }

// Shared by the starting thread and the worker. Whoever drops the last
// reference closes the event, so a worker that comes up after the starter
// gave up never touches a closed handle; it sees "abandoned" and ends.
struct WorkerStartup {
  enum : LONG { kPending = 0, kReady = 1, kAbandoned = 2 };
  ScopedHandle event;
  size_t worker = 0;
  volatile LONG state = kPending;
  volatile LONG refs = 2;
};

void ReleaseStartup(WorkerStartup* startup) {
  if (InterlockedDecrement(&startup->refs) != 0) return;
  delete startup;
}

// A request without a reply thread (a report sent before the UI thread was
// recorded) is freed here: Wine accepts a post to thread id 0, and the
// request would then sit in no thread's hands.
void Reply(std::unique_ptr<http_req> owned) {
  if (owned->reply_thread != 0 &&
      PostThreadMessageW(owned->reply_thread, g_workFinishMsg, reinterpret_cast<WPARAM>(owned.get()), 0)) {
    owned.release();
  }
}

void PerformAndReply(http_req* request) {
  std::unique_ptr<http_req> owned(request);
  owned->Perform();
  Reply(std::move(owned));
}

void RunWorkerLoop(size_t worker) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == kReportsSentMsg) {
      SetEvent(g_reportsSent);
      continue;
    }
    if (msg.message != g_doWorkMsg || msg.wParam == 0) continue;
    if (g_started == 0) {  // process exit has begun: queued requests are dropped
      delete reinterpret_cast<http_req*>(msg.wParam);
      InterlockedDecrement(&g_pending[worker]);
      continue;
    }
    try {
      PerformAndReply(reinterpret_cast<http_req*>(msg.wParam));
    } catch (...) {
      LogMsg(kLogE, "CurlWrapper", "transfer failed with an exception; request dropped");
    }
    InterlockedDecrement(&g_pending[worker]);
  }
}

unsigned __stdcall WorkerMain(void* param) {
  WorkerStartup* startup = static_cast<WorkerStartup*>(param);
  const size_t worker = startup->worker;
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  const LONG before =
      InterlockedCompareExchange(&startup->state, WorkerStartup::kReady, WorkerStartup::kPending);
  if (before == WorkerStartup::kPending) SetEvent(startup->event.get());
  ReleaseStartup(startup);
  if (before == WorkerStartup::kAbandoned) return 0;
  try {
    RunWorkerLoop(worker);
  } catch (...) {
  }
  return 0;
}

void DeliverCompletion(MSG* msg) {
  std::unique_ptr<http_req> request(reinterpret_cast<http_req*>(msg->wParam));
  msg->message = WM_NULL;
  msg->wParam = 0;
  if (request) request->RunCallback();
}

void RunPosted(MSG* msg) {
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(msg->wParam));
  msg->message = WM_NULL;
  msg->wParam = 0;
  if (task && *task) (*task)();
}

// Runs inside whichever loop of the hooked thread removes the message, so a
// completion also arrives while a modal loop (a message box) is running.
LRESULT CALLBACK GetMessageHook(int code, WPARAM removeFlag, LPARAM lParam) {
  if (code >= 0 && removeFlag == PM_REMOVE && lParam != 0) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    try {
      if (g_workFinishMsg != 0 && msg->message == g_workFinishMsg) {
        DeliverCompletion(msg);
      } else if (g_progressMsg != 0 && msg->message == g_progressMsg) {
        RunPosted(msg);
      }
    } catch (...) {
      LogMsg(kLogE, "CurlWrapper", "exception in the message hook");
    }
  }
  return CallNextHookEx(nullptr, code, removeFlag, lParam);
}

UINT RegisterNamed(const http_mgr* owner, const wchar_t* suffix) {
  const std::wstring name = std::to_wstring(reinterpret_cast<uintptr_t>(owner)) + suffix;
  return RegisterWindowMessageW(name.c_str());
}

http_mgr* CreateManager(http_mgr* mgr) {
  g_instance = mgr;
  InterlockedExchange(&g_created, 1);
  std::atexit(&http_mgr::Shutdown);
  return mgr;
}

}  // namespace

http_mgr& http_mgr::Instance() {
  static http_mgr* mgr = [] {
    http_mgr* created = CreateManager(new http_mgr());
    created->Start();
    return created;
  }();
  return *mgr;
}

bool http_mgr::Exists() { return g_created != 0; }

void http_mgr::Start() {
  for (DWORD& id : m_workerThreadIds) id = 0;
  m_taskCounter = 0;
  m_hook = nullptr;
  if (g_started == 0) {
    m_hook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
    if (m_hook == nullptr) {
      LogMsg(kLogE, "CurlWrapper", "cannot hook the thread's messages, error %lu; no request will run",
             GetLastError());
      return;
    }
  }
  RegisterMessages();
  g_reportsSent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  bool ok = g_reportsSent != nullptr;
  if (!ok) {
    LogMsg(kLogE, "CurlWrapper", "cannot create the reports' exit event, error %lu; no request will run",
           GetLastError());
  }
  for (size_t worker = 0; ok && worker < kWorkerCount; ++worker) ok = StartWorker(worker);
  InterlockedExchange(&g_started, ok ? 1 : 0);
  if (ok) return;
  for (DWORD id : m_workerThreadIds) {
    if (id != 0) PostThreadMessageW(id, WM_QUIT, 0, 0);
  }
  if (m_hook != nullptr) {
    UnhookWindowsHookEx(m_hook);
    m_hook = nullptr;
  }
}

void http_mgr::RegisterMessages() {
  if (g_doWorkMsg == 0) g_doWorkMsg = RegisterNamed(this, L"do work msg id");
  if (g_workFinishMsg == 0) g_workFinishMsg = RegisterNamed(this, L"work finish msg id");
  if (g_progressMsg == 0) {
    g_progressMsg = RegisterNamed(this, L"get_progress_change_msg_id msg id");
  }
}

bool http_mgr::StartWorker(size_t worker) {
  WorkerStartup* startup = new WorkerStartup();
  startup->worker = worker;
  startup->event.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!startup->event.is_valid()) {
    LogMsg(kLogE, "CurlWrapper", "cannot create the worker's start-up event, error %lu; no request will run",
           GetLastError());
    delete startup;
    return false;
  }
  unsigned threadId = 0;
  const uintptr_t thread = _beginthreadex(nullptr, 0, &WorkerMain, startup, 0, &threadId);
  if (thread == 0) {
    LogMsg(kLogE, "CurlWrapper", "cannot start the worker thread, errno %d; no request will run", errno);
    ReleaseStartup(startup);  // the worker's reference
    ReleaseStartup(startup);
    return false;
  }
  const ScopedHandle workerThread(reinterpret_cast<HANDLE>(thread));  // only its id is kept
  m_workerThreadIds[worker] = threadId;
  WaitForSingleObject(startup->event.get(), kWorkerStartWaitMs);
  const LONG before =
      InterlockedCompareExchange(&startup->state, WorkerStartup::kAbandoned, WorkerStartup::kPending);
  ReleaseStartup(startup);
  if (before != WorkerStartup::kReady) {
    LogMsg(kLogE, "CurlWrapper", "the worker thread did not come up within %lu ms; no request will run",
           kWorkerStartWaitMs);
    return false;
  }
  return true;
}

int32_t http_mgr::Submit(http_req* request) {
  std::unique_ptr<http_req> owned(request);
  const int32_t taskId = NumberTask(owned.get());
  if (taskId == 0) return 0;
  if (g_started == 0) {
    LogMsg(kLogE, "CurlWrapper", "task %d dropped: the HTTP worker is not running", int(taskId));
    return 0;
  }
  return PostToWorker(owned) ? taskId : 0;
}

int32_t http_mgr::SubmitOrPerform(http_req* request) {
  std::unique_ptr<http_req> owned(request);
  const int32_t taskId = NumberTask(owned.get());
  if (taskId == 0) return 0;
  const size_t worker = IndexOf(owned->worker);
  const bool workerFree =
      g_started != 0 && g_pending[worker] == 0 && GetCurrentThreadId() != m_workerThreadIds[worker];
  if (workerFree && PostToWorker(owned)) return taskId;
  LogMsg(kLogE, "CurlWrapper", "task %d runs on its own thread: the HTTP worker cannot take it now",
         int(taskId));
  owned->Perform();
  Reply(std::move(owned));
  return taskId;
}

int32_t http_mgr::NumberTask(http_req* request) {
  if (request == nullptr) {
    LogMsg(kLogE, "CurlWrapper", "no request given; nothing queued");
    return 0;
  }
  if (request->result.error != kHttpOk) {
    LogMsg(kLogE, "CurlWrapper", "request refused before queueing, error %d", int(request->result.error));
    return 0;
  }
  const int32_t taskId = InterlockedIncrement(&m_taskCounter);
  request->result.task_id = taskId;
  request->progress_msg = g_progressMsg;
  request->result.submit_tick = GetTickCount();
  request->result.finish_tick = 0;
  return taskId;
}

// The request is let go only when the post succeeds.
bool http_mgr::PostToWorker(std::unique_ptr<http_req>& request) {
  const size_t worker = IndexOf(request->worker);
  InterlockedIncrement(&g_pending[worker]);
  if (!PostThreadMessageW(m_workerThreadIds[worker], g_doWorkMsg, reinterpret_cast<WPARAM>(request.get()),
                          0)) {
    const DWORD error = GetLastError();
    InterlockedDecrement(&g_pending[worker]);
    LogMsg(kLogE, "CurlWrapper", "task %d: cannot reach the HTTP worker, error %lu",
           int(request->result.task_id), error);
    return false;
  }
  request.release();
  return true;
}

// At process exit: the reports already queued get a short time to go out;
// then the workers are told to quit without waiting for them, so what is
// still queued is dropped and a running transfer is cut off.
void http_mgr::Shutdown() {
  http_mgr* mgr = g_instance;
  if (mgr == nullptr) return;
  mgr->WaitForQueuedReports();
  for (DWORD id : mgr->m_workerThreadIds) {
    if (id != 0) PostThreadMessageW(id, WM_QUIT, 0, 0);
  }
  if (mgr->m_hook != nullptr) {
    UnhookWindowsHookEx(mgr->m_hook);
    mgr->m_hook = nullptr;
  }
  InterlockedExchange(&g_started, 0);
}

// The reports worker performs its queue in order: once it reaches the
// marker posted behind the last queued report, all of them have gone (or
// failed within their own bounds). A report stalled on its endpoint holds
// the exit no longer than the grace.
void http_mgr::WaitForQueuedReports() {
  const DWORD reports = m_workerThreadIds[IndexOf(Worker::kReports)];
  if (g_started == 0 || reports == 0 || reports == GetCurrentThreadId() ||
      g_pending[IndexOf(Worker::kReports)] == 0) {
    return;
  }
  ResetEvent(g_reportsSent);
  if (!PostThreadMessageW(reports, kReportsSentMsg, 0, 0)) return;
  const DWORD graceMs = static_cast<DWORD>(g_reportsGraceMs);
  if (WaitForSingleObject(g_reportsSent, graceMs) != WAIT_OBJECT_0) {
    LogMsg(kLogE, "CurlWrapper", "reports not sent within %lu ms of the exit are dropped", graceMs);
  }
}

void http_mgr::SetReportsGraceAtExit(DWORD ms) {
  InterlockedExchange(&g_reportsGraceMs, static_cast<LONG>(ms));
}

}  // namespace http_util
}  // namespace omra_kiv
