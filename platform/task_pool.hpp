#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::platform {

// A fixed set of worker threads that run detached tasks in the order queued, several at a time.
class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  // Stops the pool as stop() does.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Any thread. Dropped once the pool has stopped.
  void spawn(std::function<void()> task);
  // The thread that owns the pool. Lets the workers finish the task they are running, drops the tasks
  // not started (on the calling thread) and joins the workers. Later calls do nothing.
  void stop();

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace velmora::platform
