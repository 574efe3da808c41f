#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace velmora::platform::gtk {

// Closures for the main thread: one mutex-guarded FIFO, drained in posting order by one GLib source
// attached to the default main context.
class MainQueue {
 public:
  MainQueue();
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Any thread. False once the queue is closed; the closure is then dropped.
  bool post(std::function<void()> task);
  // Main thread, when the loop has ended: later posts are refused and queued closures dropped.
  void close();

 private:
  struct Source;
  static gboolean prepare(GSource* source, gint* timeout);
  static gboolean check(GSource* source);
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
  bool pending();
  void drain();

  static GSourceFuncs funcs_;
  GSource* source_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
};

}  // namespace velmora::platform::gtk
