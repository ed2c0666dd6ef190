// The deferred-work queue. post may run on any thread (the download engine's
// callbacks post); the stop runs once, at process exit.
#include "bus/task_queue.h"

#include <cstdlib>
#include <exception>

#include "common/never_destroyed.h"

namespace {

constexpr DWORD kWorkerStopWaitMs = 1000;

// Built during static initialisation, before WinMain.
[[maybe_unused]] task_queue& g_early_instance = task_queue::instance();

}  // namespace

task_queue& task_queue::instance() {
  // Never destroyed (common/never_destroyed.h): an engine thread may still
  // post while the process exits. The exit-time stop leaves it usable.
  static NeverDestroyed<task_queue> queue;
  static const int stopAtExit = std::atexit([] { instance().shut_down(); });
  (void)stopAtExit;
  return queue.get();
}

task_queue::~task_queue() { stop_workers(); }

void task_queue::shut_down() {
  stop_workers();
  std::list<task> tasks;
  std::list<std::shared_ptr<void>> items;
  {
    scoped_lock hold(post_lock_);
    tasks.swap(tasks_);
    items.swap(items_);
  }
  // Released outside the lock: an item's destructor may post.
}

bool task_queue::post(const task& work, std::shared_ptr<void> item) {
  scoped_lock hold(post_lock_);
  bool queued = false;
  if (work) {
    tasks_.push_back(work);
    queued = true;
  }
  if (item) {
    items_.push_back(std::move(item));
    queued = true;
  }
  return queued;
}

void task_queue::stop_workers() {
  scoped_lock hold(worker_lock_);
  try {
    while (!workers_.empty()) {
      worker_record& worker = *workers_.front();
      if (worker.wake_event.get() != nullptr) {
        stop_worker(worker);
      }
      workers_.pop_front();
    }
  } catch (const std::exception&) {
    // Nothing useful can be done about a failure this late in the process.
  }
}

void task_queue::stop_worker(worker_record& worker) {
  if (worker.thread.get() != nullptr) {
    InterlockedExchange(&worker.stop, 1);
    SetEvent(worker.wake_event.get());
    if (WaitForSingleObject(worker.thread.get(), kWorkerStopWaitMs) == WAIT_TIMEOUT) {
      TerminateThread(worker.thread.get(), DWORD(-1));
      WaitForSingleObject(worker.thread.get(), kWorkerStopWaitMs);
    }
    worker.thread.reset();
  }
  worker.wake_event.reset();
}

void task_queue::add_worker(std::unique_ptr<worker_record> worker) {
  if (!worker) {
    return;
  }
  scoped_lock hold(worker_lock_);
  workers_.push_back(std::move(worker));
}

size_t task_queue::task_count() const {
  scoped_lock hold(post_lock_);
  return tasks_.size();
}

size_t task_queue::item_count() const {
  scoped_lock hold(post_lock_);
  return items_.size();
}

size_t task_queue::worker_count() const {
  scoped_lock hold(worker_lock_);
  return workers_.size();
}
