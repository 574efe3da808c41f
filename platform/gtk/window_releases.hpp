#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gtk/main_queue.hpp"

namespace velmora::platform::gtk {

class WebWindow;

// Windows hold GTK widgets and GObject references, which only the main thread may release, but pool
// tasks and replies keep windows alive and may drop the last reference on a worker thread. Such a
// window waits here and is deleted on the main thread: at the main queue's next turn, or when the shell
// stops. Shared by the shell and the deleter of every window, so that it outlives both.
class WindowReleases : public std::enable_shared_from_this<WindowReleases> {
 public:
  WindowReleases(MainQueue& queue, std::thread::id main_thread);

  // The deleter of a window's shared pointer. Any thread.
  void release(WebWindow* window);
  // Main thread. Deletes every window waiting.
  void drain();
  // Main thread, when the shell goes: its queue goes too, and from now on every window is deleted where
  // its last reference goes, which can then only be the main thread's own.
  void detach();

 private:
  std::mutex mutex_;
  MainQueue* queue_;
  const std::thread::id main_thread_;
  std::vector<std::unique_ptr<WebWindow>> waiting_;
};

}  // namespace velmora::platform::gtk
