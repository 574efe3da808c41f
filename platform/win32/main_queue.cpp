#include "platform/win32/main_queue.hpp"

namespace velmora::platform::win32 {

namespace {
constexpr const wchar_t* queue_class = L"VelmoraMainQueue";
constexpr UINT wake_message = WM_APP + 1;
}  // namespace

bool MainQueue::create() { return create_window(queue_class, 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE); }

MainQueue::~MainQueue() { close(); }

bool MainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  if (!wake_posted_) wake();
  return true;
}

// Called with the mutex held.
void MainQueue::wake() {
  wake_posted_ = PostMessageW(hwnd(), wake_message, 0, 0) != FALSE;
}

void MainQueue::post_after(unsigned milliseconds, std::function<void()> task) {
  if (closed_ || !hwnd()) return;
  const UINT_PTR id = next_timer_++;
  if (SetTimer(hwnd(), id, milliseconds, nullptr) == 0) return;
  timers_.emplace(id, std::move(task));
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
  for (const auto& timer : timers_) {
    if (hwnd()) KillTimer(hwnd(), timer.first);
  }
  timers_.clear();
}

void MainQueue::drain() {
  if (draining_) return;
  draining_ = true;
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    wake_posted_ = false;
  }
  // Closures posted while this batch runs wait for the next wake-up, behind the batch.
  for (auto& task : batch) task();
  draining_ = false;
  // A wake-up that arrived while the batch ran (inside a modal loop) was spent; ask for another.
  std::lock_guard lock(mutex_);
  if (!tasks_.empty() && !closed_) wake();
}

LRESULT MainQueue::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == wake_message) {
    drain();
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(hwnd(), wparam);
    const auto found = timers_.find(wparam);
    if (found == timers_.end()) return 0;
    auto task = std::move(found->second);
    timers_.erase(found);
    task();
    return 0;
  }
  return MessageWindow::on_message(message, wparam, lparam);
}

}  // namespace velmora::platform::win32
