#include "platform/gtk/window_releases.hpp"

#include "platform/gtk/web_window.hpp"

namespace velmora::platform::gtk {

WindowReleases::WindowReleases(MainQueue& queue, std::thread::id main_thread)
    : queue_(&queue), main_thread_(main_thread) {}

void WindowReleases::release(WebWindow* window) {
  std::unique_ptr<WebWindow> owned(window);
  {
    std::lock_guard lock(mutex_);
    if (queue_ && std::this_thread::get_id() != main_thread_) {
      waiting_.push_back(std::move(owned));
      // A refused post leaves the window waiting for the shell's last drain.
      queue_->post([self = shared_from_this()] { self->drain(); });
      return;
    }
  }
  // On the main thread, or with no shell left: the window goes here, outside the lock.
}

void WindowReleases::drain() {
  std::vector<std::unique_ptr<WebWindow>> now;
  {
    std::lock_guard lock(mutex_);
    now.swap(waiting_);
  }
}

void WindowReleases::detach() {
  drain();
  std::lock_guard lock(mutex_);
  queue_ = nullptr;
}

}  // namespace velmora::platform::gtk
