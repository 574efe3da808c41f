#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace velmora::platform {

// A shell's windows in creation order, the backend's own type `W`, guarded for the threads that look
// windows up. Windows are added and removed on the main thread; any thread may look.
template <typename W>
class WindowList {
 public:
  void add(std::shared_ptr<W> window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(std::move(window));
  }

  // What remove() took out, to be let go outside the lock, and whether the list is now empty.
  struct Removed {
    std::shared_ptr<W> window;
    bool last = false;
  };
  Removed remove(const W& window) {
    Removed removed;
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == &window; });
    if (found != windows_.end()) {
      removed.window = std::move(*found);
      windows_.erase(found);
    }
    removed.last = windows_.empty();
    return removed;
  }

  // The live window with this label, or nullptr.
  WindowPtr find_live(std::string_view label) const {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
      if (w->label() == label && w->alive()) return w;
    }
    return nullptr;
  }

  // The live windows, in creation order.
  std::vector<WindowPtr> live() const {
    std::lock_guard lock(mutex_);
    std::vector<WindowPtr> found;
    for (const auto& w : windows_) {
      if (w->alive()) found.push_back(w);
    }
    return found;
  }

  // The first window, live or not, that `matches`; nullptr when none does.
  template <typename Matches>
  std::shared_ptr<W> find_if(Matches matches) const {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
      if (matches(*w)) return w;
    }
    return nullptr;
  }

  // Every window, live or not, as the list holds them now.
  std::vector<std::shared_ptr<W>> all() const {
    std::lock_guard lock(mutex_);
    return windows_;
  }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return windows_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<W>> windows_;
};

}  // namespace velmora::platform
