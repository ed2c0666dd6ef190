// The deferred-work queue: what post queues, that queued work is dropped
// unrun, and how worker threads are stopped at exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "bus/task_queue.h"

namespace {

// A bound on what must merely end, however loaded the machine.
constexpr DWORD kEndsWithinMs = 30000;

TEST(TaskQueue, PostQueuesWhatIsGiven) {
  task_queue queue;
  EXPECT_FALSE(queue.post(task_queue::task(), nullptr));
  EXPECT_EQ(queue.task_count(), 0u);
  EXPECT_EQ(queue.item_count(), 0u);

  EXPECT_TRUE(queue.post([] {}, nullptr));
  EXPECT_EQ(queue.task_count(), 1u);
  EXPECT_EQ(queue.item_count(), 0u);

  EXPECT_TRUE(queue.post(task_queue::task(), std::make_shared<int>(1)));
  EXPECT_EQ(queue.task_count(), 1u);
  EXPECT_EQ(queue.item_count(), 1u);

  EXPECT_TRUE(queue.post([] {}, std::make_shared<int>(2)));
  EXPECT_EQ(queue.task_count(), 2u);
  EXPECT_EQ(queue.item_count(), 2u);
}

TEST(TaskQueue, QueuedWorkIsDroppedUnrunAndItemsReleased) {
  bool ran = false;
  auto item = std::make_shared<int>(5);
  std::weak_ptr<int> watch = item;
  {
    task_queue queue;
    queue.post([&ran] { ran = true; }, std::move(item));
    EXPECT_FALSE(watch.expired()) << "the queue keeps a reference";
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
}

// What the singleton's exit runs: the same drop, and the queue stays usable
// for a thread that still posts afterwards.
TEST(TaskQueue, ShutDownDropsWorkAndLeavesTheQueueUsable) {
  bool ran = false;
  auto item = std::make_shared<int>(5);
  std::weak_ptr<int> watch = item;
  task_queue queue;
  queue.post([&ran] { ran = true; }, std::move(item));
  queue.shut_down();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(queue.task_count(), 0u);
  EXPECT_EQ(queue.item_count(), 0u);
  EXPECT_TRUE(queue.post([] {}, std::make_shared<int>(6)));
  EXPECT_EQ(queue.item_count(), 1u);
}

TEST(TaskQueue, PostersOnManyThreadsAreSerialised) {
  task_queue queue;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&queue] {
      for (int i = 0; i < 2000; ++i) {
        queue.post([] {}, std::make_shared<int>(i));
      }
    });
  }
  for (std::thread& t : posters) {
    t.join();
  }
  EXPECT_EQ(queue.task_count(), 8000u);
  EXPECT_EQ(queue.item_count(), 8000u);
}

TEST(TaskQueue, SingletonStartsWithoutWorkers) {
  EXPECT_EQ(task_queue::instance().worker_count(), 0u);
  const DWORD start = GetTickCount();
  task_queue::instance().stop_workers();
  EXPECT_LT(GetTickCount() - start, kEndsWithinMs) << "nothing to wait for";
}

// Set by the cooperative worker just before each wait for its wake event:
// a worker stopped before it waits would end without being woken at all.
HANDLE WorkerAboutToWait() {
  static const HANDLE about_to_wait = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return about_to_wait;
}

// A worker that ends when woken and asked to stop.
DWORD WINAPI CooperativeWorker(void* param) {
  auto* record = static_cast<task_queue::worker_record*>(param);
  while (InterlockedCompareExchange(&record->stop, 0, 0) == 0) {
    SetEvent(WorkerAboutToWait());
    WaitForSingleObject(record->wake_event.get(), INFINITE);
  }
  return 0;
}

// A worker that ignores every request.
DWORD WINAPI StuckWorker(void*) {
  for (;;) {
    Sleep(50);
  }
}

struct StartedWorker {
  std::unique_ptr<task_queue::worker_record> record;
  HANDLE watch = nullptr;  // a second handle, to read the exit code afterwards
};

StartedWorker StartWorker(LPTHREAD_START_ROUTINE routine) {
  StartedWorker w;
  w.record.reset(new task_queue::worker_record(CreateEventW(nullptr, FALSE, FALSE, nullptr), nullptr));
  w.record->thread.reset(CreateThread(nullptr, 0, routine, w.record.get(), 0, nullptr));
  DuplicateHandle(GetCurrentProcess(), w.record->thread.get(), GetCurrentProcess(), &w.watch, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return w;
}

DWORD ExitCodeOf(HANDLE thread) {
  WaitForSingleObject(thread, 5000);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code;
}

TEST(TaskQueue, StoppedWorkerEndsOnItsOwn) {
  StartedWorker w = StartWorker(CooperativeWorker);
  // Stopped only once it waits, so only the wake-up can end it.
  ASSERT_EQ(WaitForSingleObject(WorkerAboutToWait(), kEndsWithinMs), WAIT_OBJECT_0);
  task_queue::stop_worker(*w.record);
  EXPECT_EQ(w.record->thread.get(), nullptr);
  EXPECT_EQ(w.record->wake_event.get(), nullptr);
  EXPECT_EQ(w.record->stop, 1);
  EXPECT_EQ(ExitCodeOf(w.watch), 0u) << "ended by itself, not terminated";
}

TEST(TaskQueue, StopAtExitTerminatesAWorkerThatDoesNotEnd) {
  StartedWorker stuck = StartWorker(StuckWorker);
  StartedWorker idle;  // a record without wake event is dropped unstopped
  idle.record.reset(new task_queue::worker_record());
  {
    task_queue queue;
    queue.add_worker(std::move(stuck.record));
    queue.add_worker(std::move(idle.record));
    EXPECT_EQ(queue.worker_count(), 2u);
    const DWORD start = GetTickCount();
    queue.stop_workers();
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 900u) << "the stuck worker was given its second";
    EXPECT_LT(waited, kEndsWithinMs);
    EXPECT_EQ(queue.worker_count(), 0u);
  }
  EXPECT_EQ(ExitCodeOf(stuck.watch), 0xFFFFFFFFu);
}

}  // namespace
