#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/win32/message_window.hpp"

namespace velmora::platform::win32 {

// Closures for the main thread: one mutex-guarded FIFO, drained in posting order when a private
// message reaches a message-only window of the main thread. At most one such message waits at a time,
// so a flood of closures never fills the thread's message queue. Also runs the timers of post_after.
class MainQueue final : public MessageWindow {
 public:
  // Main thread. False when the window cannot be created.
  bool create();
  ~MainQueue() override;

  // Any thread. False once the queue is closed; the closure is then dropped.
  bool post(std::function<void()> task);
  // Main thread. Runs `task` once `milliseconds` have passed, unless the queue closes first.
  void post_after(unsigned milliseconds, std::function<void()> task);
  // Main thread, when the loop has ended: later posts are refused, queued closures and timers dropped.
  void close();

 private:
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
  void drain();
  void wake();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  // Whether a wake-up message waits in the thread's queue; guarded by the mutex.
  bool wake_posted_ = false;
  // Main thread only: set while a batch runs, so that a modal loop started by one closure (a menu, a
  // system move) does not run later closures ahead of the rest of its batch.
  bool draining_ = false;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR next_timer_ = 1;
};

}  // namespace velmora::platform::win32
