// The process-wide queue of deferred work: callers post a task and/or a
// shared item. Nothing in the program takes work out of it or starts a
// worker, so posted work waits until the process ends and is then dropped
// unrun; worker records describe threads the queue would stop at exit.
#pragma once

#include <windows.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "common/critical_section.h"
#include "common/scoped_handle.h"

class task_queue {
 public:
  using task = std::function<void()>;

  // A worker thread the queue stops at exit. The record owns both handles
  // and closes whichever are still open when it is destroyed.
  struct worker_record {
    worker_record() = default;
    worker_record(HANDLE wake, HANDLE worker_thread) : wake_event(wake), thread(worker_thread) {}

    volatile LONG stop = 0;  // set to 1 to ask the worker to end
    ScopedHandle wake_event;
    ScopedHandle thread;
  };

  // The singleton, built during static initialisation and never destroyed;
  // at exit it is shut down instead.
  static task_queue& instance();

  task_queue() = default;
  // Stops the workers, then drops queued tasks unrun and releases items.
  ~task_queue();
  task_queue(const task_queue&) = delete;
  task_queue& operator=(const task_queue&) = delete;

  // Queues a copy of a non-empty task and a non-null item; true when either
  // was queued. Any thread.
  bool post(const task& work, std::shared_ptr<void> item);

  // What the singleton's exit runs: stops the workers, then drops queued
  // tasks unrun and releases items. Posting stays possible afterwards.
  void shut_down();

  // Stops and forgets every worker record whose wake event is set.
  void stop_workers();
  // Asks the record's thread to end, waits up to 1000 ms, terminates it with
  // exit code -1 if it is still running, and closes both handles.
  static void stop_worker(worker_record& worker);

  // Takes ownership of a worker record's handles; nothing in the program
  // starts workers, so this serves tools and tests.
  void add_worker(std::unique_ptr<worker_record> worker);

  size_t task_count() const;
  size_t item_count() const;
  size_t worker_count() const;

 private:
  // Declared in the order the queue is laid out; members are destroyed in
  // reverse, the post lock first.
  std::vector<task> scheduled_;  // nothing schedules work
  mutable critical_section worker_lock_;
  std::list<std::unique_ptr<worker_record>> workers_;
  std::list<task> tasks_;
  std::list<std::shared_ptr<void>> items_;
  mutable critical_section post_lock_;
};
