// The HTTP manager: lazy start on the first caller's thread, the worker
// thread's loop, submission and the message hook that runs completions.
// Submission may come from any thread; completions run on reply threads.
// Requests travel in queues of their own, under one lock: the thread
// messages only wake the worker or a reply thread and carry nothing, so a
// message another program posts under the same ids hands over nothing.
#include "http_util/http_mgr.h"

#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "common/critical_section.h"
#include "common/logger.h"
#include "common/never_destroyed.h"
#include "common/scoped_handle.h"

namespace omra_kiv {
namespace http_util {
namespace {

constexpr DWORD kWorkerStartWaitMs = 5000;
// What the reports queued at the exit get in all before the exit goes on.
constexpr DWORD kReportsGraceMs = 3000;

volatile LONG g_started = 0;
volatile LONG g_created = 0;
UINT g_doWorkMsg = 0;
UINT g_workFinishMsg = 0;
UINT g_progressMsg = 0;
http_mgr* g_instance = nullptr;
// Requests queued for each worker and not yet performed: while it is not 0
// that worker is busy, perhaps stalled on a service until its time-out.
volatile LONG g_pending[kWorkerCount] = {};
volatile LONG g_reportsGraceMs = kReportsGraceMs;
// Requests ever queued for each worker and ever finished (performed or
// dropped) by it; a worker finishes its queue in order, so once its
// finished count reaches the queued count of a moment, everything queued
// up to that moment is done. Counted under the queues' lock.
LONG g_queuedCount[kWorkerCount] = {};
LONG g_finishedCount[kWorkerCount] = {};
// Set by a worker each time it has finished a request; the exit waits on
// it. Made once and never closed: a worker that finishes after the exit
// stopped waiting still sets it.
HANDLE g_requestFinished = nullptr;
// Set by Shutdown before it wakes the workers: the only thing that ends
// their loops.
volatile LONG g_workersStop = 0;

size_t IndexOf(Worker worker) { return static_cast<size_t>(worker) % kWorkerCount; }
// Reply threads whose wake-up was refused (their message queue was full):
// the next message such a thread takes brings its completions.
volatile LONG g_lostWakes = 0;
// Posts the completions' wake-up; tests refuse it.
using PostThreadFunc = BOOL(WINAPI*)(DWORD, UINT, WPARAM, LPARAM);
BOOL WINAPI RefuseWake(DWORD, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return FALSE;
}
PostThreadFunc volatile g_postReplyWake = &PostThreadMessageW;
// Posts a worker's wake-up; tests refuse it.
PostThreadFunc volatile g_postWorkWake = &PostThreadMessageW;

// The finished requests of one reply thread, in the order they finished.
struct ReplyBox {
  std::deque<std::unique_ptr<http_req>> done;
  bool wake_lost = false;
};

// The requests for each worker and the finished ones for their reply
// threads. The workers and reporting threads reach them until the process
// ends, so they are never freed.
struct Queues {
  critical_section lock;
  std::deque<std::unique_ptr<http_req>> work[kWorkerCount];
  std::map<DWORD, ReplyBox> replies;
};

Queues& queues() {
  static NeverDestroyed<Queues> instance;
  return instance.get();
}

// What has been said once already.
volatile LONG g_foreignWorkLogged = 0;
volatile LONG g_foreignFinishLogged = 0;
volatile LONG g_foreignProgressLogged = 0;
volatile LONG g_wakeRefusedLogged = 0;
volatile LONG g_workWakeRefusedLogged = 0;
volatile LONG g_foreignQuitLogged = 0;

// A message under one of the client's ids that the client did not post:
// said once per kind, then dropped quietly.
void NoteForeign(volatile LONG& logged, const char* where) {
  if (InterlockedExchange(&logged, 1) != 0) return;
  LogMsg(kLogE, "CurlWrapper", "%s: a message with parameters the client never sends was dropped", where);
}

// Shared by the starting thread and the worker. Whoever drops the last
// reference closes the event, so a worker that comes up after the starter
// gave up never touches a closed handle; it sees "abandoned" and ends.
struct WorkerStartup {
  enum : LONG { kPending = 0, kReady = 1, kAbandoned = 2 };
  ScopedHandle event;
  volatile LONG state = kPending;
  volatile LONG refs = 2;
  size_t worker = 0;
};

void ReleaseStartup(WorkerStartup* startup) {
  if (InterlockedDecrement(&startup->refs) != 0) return;
  delete startup;
}

// A request without a reply thread (a report sent before the UI thread was
// recorded) is freed here: Wine accepts a post to thread id 0, and the
// request would then sit in no thread's hands. So is one whose reply thread
// has ended.
void Reply(std::unique_ptr<http_req> owned) {
  const DWORD thread = owned->reply_thread;
  if (thread == 0) return;
  http_req* const request = owned.get();
  const int taskId = int(request->result.task_id);
  {
    scoped_lock hold(queues().lock);
    queues().replies[thread].done.push_back(std::move(owned));
  }
  if (g_postReplyWake(thread, g_workFinishMsg, 0, 0)) return;
  const DWORD error = GetLastError();
  std::unique_ptr<http_req> gone;
  {
    scoped_lock hold(queues().lock);
    ReplyBox& box = queues().replies[thread];
    if (error == ERROR_INVALID_THREAD_ID) {
      for (auto it = box.done.begin(); it != box.done.end(); ++it) {
        if (it->get() != request) continue;
        gone = std::move(*it);
        box.done.erase(it);
        break;
      }
      if (box.done.empty() && !box.wake_lost) queues().replies.erase(thread);
    } else if (!box.wake_lost) {
      box.wake_lost = true;
      InterlockedIncrement(&g_lostWakes);
    }
  }
  if (gone || InterlockedExchange(&g_wakeRefusedLogged, 1) != 0) return;
  LogMsg(kLogE, "CurlWrapper", "completion of task %d waits: its thread refused the wake-up, error %lu",
         taskId, error);
}

void PerformAndReply(std::unique_ptr<http_req> owned) {
  owned->Perform();
  Reply(std::move(owned));
}

std::unique_ptr<http_req> TakeWork(size_t worker) {
  scoped_lock hold(queues().lock);
  std::deque<std::unique_ptr<http_req>>& work = queues().work[worker];
  if (work.empty()) return nullptr;
  std::unique_ptr<http_req> request = std::move(work.front());
  work.pop_front();
  return request;
}

// A request of the worker's queue is done with (performed or dropped).
void FinishWork(size_t worker) {
  {
    scoped_lock hold(queues().lock);
    ++g_finishedCount[worker];
  }
  InterlockedDecrement(&g_pending[worker]);
  if (g_requestFinished != nullptr) SetEvent(g_requestFinished);
}

void RunQueuedWork(size_t worker) {
  while (std::unique_ptr<http_req> request = TakeWork(worker)) {
    if (g_started == 0) {  // process exit has begun: queued requests are dropped
      request.reset();
      FinishWork(worker);
      continue;
    }
    try {
      PerformAndReply(std::move(request));
    } catch (...) {
      LogMsg(kLogE, "CurlWrapper", "transfer failed with an exception; request dropped");
    }
    FinishWork(worker);
  }
}

// Every message the worker gets has it take its queue: a wake-up that was
// refused (a full queue) is made good by the next message of any kind. Only
// the shutdown flag ends the loop; a WM_QUIT anyone else posts does not.
void RunWorkerLoop(size_t worker) {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (g_workersStop != 0) return;
    if (got == -1) {
      LogMsg(kLogE, "CurlWrapper", "the HTTP worker cannot read its messages, error %lu", GetLastError());
      return;
    }
    if (got == 0 && InterlockedExchange(&g_foreignQuitLogged, 1) == 0) {
      LogMsg(kLogE, "CurlWrapper", "a WM_QUIT the client never sends was ignored");
    }
    if (got != 0 && msg.message == g_doWorkMsg && (msg.wParam != 0 || msg.lParam != 0)) {
      NoteForeign(g_foreignWorkLogged, "worker");
    }
    RunQueuedWork(worker);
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

// The calling thread's next finished request, or null.
std::unique_ptr<http_req> TakeReply() {
  scoped_lock hold(queues().lock);
  auto box = queues().replies.find(GetCurrentThreadId());
  if (box == queues().replies.end()) return nullptr;
  if (box->second.wake_lost) {
    box->second.wake_lost = false;
    InterlockedDecrement(&g_lostWakes);
  }
  if (box->second.done.empty()) return nullptr;
  std::unique_ptr<http_req> request = std::move(box->second.done.front());
  box->second.done.pop_front();
  return request;
}

// One at a time: a completion may run a modal loop that delivers the rest.
void DeliverReplies() {
  while (std::unique_ptr<http_req> request = TakeReply()) request->RunCallback();
}

// Anything but a plain wake-up under the client's ids was posted by someone
// else; it runs nothing, and the loop that took it sees WM_NULL.
void Neutralise(MSG* msg, volatile LONG& logged, const char* where) {
  if (msg->wParam != 0 || msg->lParam != 0) NoteForeign(logged, where);
  msg->message = WM_NULL;
  msg->wParam = 0;
  msg->lParam = 0;
}

// Runs inside whichever loop of the hooked thread removes the message, so a
// completion also arrives while a modal loop (a message box) is running.
// Nothing of the client posts PROGRESS.
LRESULT CALLBACK GetMessageHook(int code, WPARAM removeFlag, LPARAM lParam) {
  if (code >= 0 && removeFlag == PM_REMOVE && lParam != 0) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    try {
      if (g_workFinishMsg != 0 && msg->message == g_workFinishMsg) {
        Neutralise(msg, g_foreignFinishLogged, "completion wake-up");
        DeliverReplies();
      } else if (g_progressMsg != 0 && msg->message == g_progressMsg) {
        Neutralise(msg, g_foreignProgressLogged, "progress");
      } else if (g_lostWakes != 0) {
        DeliverReplies();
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
  if (g_requestFinished == nullptr) g_requestFinished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  bool ok = g_requestFinished != nullptr;
  if (!ok) {
    LogMsg(kLogE, "CurlWrapper", "cannot create the reports' exit event, error %lu; no request will run",
           GetLastError());
  }
  for (size_t worker = 0; ok && worker < kWorkerCount; ++worker) ok = StartWorker(worker);
  InterlockedExchange(&g_started, ok ? 1 : 0);
  if (ok) return;
  InterlockedExchange(&g_workersStop, 1);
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
  return PostToWorker(owned, false) ? taskId : 0;
}

int32_t http_mgr::SubmitOrPerform(http_req* request) {
  std::unique_ptr<http_req> owned(request);
  const int32_t taskId = NumberTask(owned.get());
  if (taskId == 0) return 0;
  const size_t worker = IndexOf(owned->worker);
  const bool workerFree =
      g_started != 0 && g_pending[worker] == 0 && GetCurrentThreadId() != m_workerThreadIds[worker];
  if (workerFree && PostToWorker(owned, true)) return taskId;
  LogMsg(kLogE, "CurlWrapper", "task %d runs on its own thread: the HTTP worker cannot take it now",
         int(taskId));
  PerformAndReply(std::move(owned));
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

// The request is queued for the worker, which a message wakes. A wake-up
// refused for a full queue leaves it queued: the worker takes its queue
// with whatever message it gets next. When the worker's thread is gone, or
// the caller asks for it (it performs the request itself), the request
// comes back to the caller instead, unless the worker, woken earlier, has
// already taken it.
bool http_mgr::PostToWorker(std::unique_ptr<http_req>& request, bool takeBackWhenRefused) {
  http_req* const queued = request.get();
  const size_t worker = IndexOf(request->worker);
  InterlockedIncrement(&g_pending[worker]);
  {
    scoped_lock hold(queues().lock);
    queues().work[worker].push_back(std::move(request));
    ++g_queuedCount[worker];
  }
  if (g_postWorkWake(m_workerThreadIds[worker], g_doWorkMsg, 0, 0)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_INVALID_THREAD_ID && !takeBackWhenRefused) {
    if (InterlockedExchange(&g_workWakeRefusedLogged, 1) == 0) {
      LogMsg(kLogE, "CurlWrapper", "task %d waits: the HTTP worker refused its wake-up, error %lu",
             int(queued->result.task_id), error);
    }
    return true;
  }
  {
    scoped_lock hold(queues().lock);
    std::deque<std::unique_ptr<http_req>>& work = queues().work[worker];
    for (auto it = work.begin(); it != work.end(); ++it) {
      if (it->get() != queued) continue;
      request = std::move(*it);
      work.erase(it);
      ++g_finishedCount[worker];
      break;
    }
  }
  if (!request) return true;
  InterlockedDecrement(&g_pending[worker]);
  LogMsg(kLogE, "CurlWrapper", "task %d: cannot reach the HTTP worker, error %lu",
         int(request->result.task_id), error);
  return false;
}

void http_mgr::RefuseReplyWakeForTest(bool refuse) {
  g_postReplyWake = refuse ? &RefuseWake : &PostThreadMessageW;
}

void http_mgr::RefuseWorkWakeForTest(bool refuse) {
  g_postWorkWake = refuse ? &RefuseWake : &PostThreadMessageW;
}

// At process exit: the reports already queued get a short time to go out;
// then the workers are told to quit without waiting for them, so what is
// still queued is dropped and a running transfer is cut off.
void http_mgr::Shutdown() {
  http_mgr* mgr = g_instance;
  if (mgr == nullptr) return;
  mgr->WaitForQueuedReports();
  InterlockedExchange(&g_workersStop, 1);
  for (DWORD id : mgr->m_workerThreadIds) {
    if (id != 0) PostThreadMessageW(id, WM_QUIT, 0, 0);
  }
  if (mgr->m_hook != nullptr) {
    UnhookWindowsHookEx(mgr->m_hook);
    mgr->m_hook = nullptr;
  }
  InterlockedExchange(&g_started, 0);
}

// The reports worker performs its queue in order and counts what it has
// finished: once that count reaches the number queued when the exit began,
// all of those have gone (or failed within their own bounds). Nothing a
// message says cuts the wait short; a report stalled on its endpoint holds
// the exit no longer than the grace.
void http_mgr::WaitForQueuedReports() {
  const size_t reports = IndexOf(Worker::kReports);
  const DWORD thread = m_workerThreadIds[reports];
  if (g_started == 0 || thread == 0 || thread == GetCurrentThreadId() || g_requestFinished == nullptr) return;
  LONG target = 0;
  {
    scoped_lock hold(queues().lock);
    target = g_queuedCount[reports];
  }
  const DWORD graceMs = static_cast<DWORD>(g_reportsGraceMs);
  const DWORD start = GetTickCount();
  for (;;) {
    {
      scoped_lock hold(queues().lock);
      if (g_finishedCount[reports] - target >= 0) return;
    }
    const DWORD waited = GetTickCount() - start;
    if (waited >= graceMs) break;
    WaitForSingleObject(g_requestFinished, graceMs - waited);
  }
  LogMsg(kLogE, "CurlWrapper", "reports not sent within %lu ms of the exit are dropped", graceMs);
}

void http_mgr::SetReportsGraceAtExit(DWORD ms) {
  InterlockedExchange(&g_reportsGraceMs, static_cast<LONG>(ms));
}

}  // namespace http_util
}  // namespace omra_kiv
