#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace velmora::webview2_double {

// The double's part of the UI thread: like the real runtime it answers completions and raises events
// later, from the thread's message loop, never inside the call that caused them. A message-only window
// of the thread that created the environment runs the posted closures in order, and a timer reads the
// test's commands.
class Dispatcher {
 public:
  // On the UI thread. `tick` runs on every timer tick.
  explicit Dispatcher(std::function<void()> tick);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Any thread. Runs `task` on the UI thread, after what was posted before.
  void post(std::function<void()> task);
  // On the UI thread. Runs `task` on the UI thread once `milliseconds` have passed.
  void post_after(unsigned milliseconds, std::function<void()> task);

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM, LPARAM);
  void run_posted();

  std::function<void()> tick_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  // The tasks of post_after, by their timers; UI thread only.
  std::map<UINT_PTR, std::function<void()>> timed_;
  UINT_PTR next_timer_ = 2;
};

}  // namespace velmora::webview2_double
