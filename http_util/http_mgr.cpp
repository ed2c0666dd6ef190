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

volatile LONG g_started = 0;
volatile LONG g_created = 0;
UINT g_doWorkMsg = 0;
UINT g_workFinishMsg = 0;
UINT g_progressMsg = 0;
http_mgr* g_instance = nullptr;
// Requests posted to the worker and not yet performed: while it is not 0
// the worker is busy, perhaps stalled on a service until its time-out.
volatile LONG g_pending = 0;

// Shared by the starting thread and the worker. Whoever drops the last
// reference closes the event, so a worker that comes up after the starter
// gave up never touches a closed handle; it sees "abandoned" and ends.
struct WorkerStartup {
  enum : LONG { kPending = 0, kReady = 1, kAbandoned = 2 };
  ScopedHandle event;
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

void RunWorkerLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != g_doWorkMsg || msg.wParam == 0) continue;
    if (g_started == 0) {  // process exit has begun: queued requests are dropped
      delete reinterpret_cast<http_req*>(msg.wParam);
      InterlockedDecrement(&g_pending);
      continue;
    }
    try {
      PerformAndReply(reinterpret_cast<http_req*>(msg.wParam));
    } catch (...) {
      LogMsg(kLogE, "CurlWrapper", "transfer failed with an exception; request dropped");
    }
    InterlockedDecrement(&g_pending);
  }
}

unsigned __stdcall WorkerMain(void* param) {
  WorkerStartup* startup = static_cast<WorkerStartup*>(param);
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  const LONG before =
      InterlockedCompareExchange(&startup->state, WorkerStartup::kReady, WorkerStartup::kPending);
  if (before == WorkerStartup::kPending) SetEvent(startup->event.get());
  ReleaseStartup(startup);
  if (before == WorkerStartup::kAbandoned) return 0;
  try {
    RunWorkerLoop();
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
  m_workerThreadId = 0;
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
  const bool ok = StartWorker();
  InterlockedExchange(&g_started, ok ? 1 : 0);
  if (!ok && m_hook != nullptr) {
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

bool http_mgr::StartWorker() {
  WorkerStartup* startup = new WorkerStartup();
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
  m_workerThreadId = threadId;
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
  const bool workerFree = g_started != 0 && g_pending == 0 && GetCurrentThreadId() != m_workerThreadId;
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
  InterlockedIncrement(&g_pending);
  if (!PostThreadMessageW(m_workerThreadId, g_doWorkMsg, reinterpret_cast<WPARAM>(request.get()), 0)) {
    const DWORD error = GetLastError();
    InterlockedDecrement(&g_pending);
    LogMsg(kLogE, "CurlWrapper", "task %d: cannot reach the HTTP worker, error %lu",
           int(request->result.task_id), error);
    return false;
  }
  request.release();
  return true;
}

// At process exit: the worker is told to quit without waiting for it, so
// queued requests are dropped and a running transfer is cut off.
void http_mgr::Shutdown() {
  http_mgr* mgr = g_instance;
  if (mgr == nullptr) return;
  if (mgr->m_workerThreadId != 0) PostThreadMessageW(mgr->m_workerThreadId, WM_QUIT, 0, 0);
  if (mgr->m_hook != nullptr) {
    UnhookWindowsHookEx(mgr->m_hook);
    mgr->m_hook = nullptr;
  }
  InterlockedExchange(&g_started, 0);
}

}  // namespace http_util
}  // namespace omra_kiv
