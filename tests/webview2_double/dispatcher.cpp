/*
 * Runs closures on the UI thread through a hidden message-only window. post puts a task in a
 * locked queue and wakes the window with a message, while post_after gives each task a timer of
 * its own; a further, repeating timer calls the tick function. All of them end up in
 * window_procedure, so the thread that creates the dispatcher must pump messages, and must also
 * destroy it, since Windows lets only the creating thread destroy a window.
 */
#include "tests/webview2_double/dispatcher.hpp"

namespace velmora::webview2_double {

namespace {
constexpr const wchar_t* window_class = L"VelmoraWebView2DoubleDispatcher";
constexpr UINT run_message = WM_APP + 1;
constexpr UINT_PTR tick_timer = 1;
constexpr UINT tick_milliseconds = 20;

HINSTANCE this_module() {
  HMODULE module = nullptr;
  // Finds the module that contains this function, which in a DLL is not the program's own. The
  // reference count is left alone, so nothing has to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&this_module), &module);
  return module;
}
}  // namespace

Dispatcher::Dispatcher(std::function<void()> tick) : tick_(std::move(tick)) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = &Dispatcher::window_procedure;
  type.hInstance = this_module();
  type.lpszClassName = window_class;
  RegisterClassExW(&type);  // Fails harmlessly when a second environment registers it again.
  window_ = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  // Messages sent while the window is being created arrive before this pointer is set and go to
  // DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(window_, tick_timer, tick_milliseconds, nullptr);
}

Dispatcher::~Dispatcher() {
  KillTimer(window_, tick_timer);
  // Cleared first, so that messages sent by DestroyWindow no longer reach this object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Dispatcher::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // One wake-up may run several tasks; the messages left over then find the queue empty and do
  // nothing.
  PostMessageW(window_, run_message, 0, 0);
}

void Dispatcher::post_after(unsigned milliseconds, std::function<void()> task) {
  // Numbers start at 2 because 1 is the tick timer.
  const UINT_PTR timer = next_timer_++;
  timed_.emplace(timer, std::move(task));
  SetTimer(window_, timer, milliseconds, nullptr);
}

void Dispatcher::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the mutex released, so a task may call post itself; this loop then runs the new
    // task too.
    task();
  }
}

LRESULT CALLBACK Dispatcher::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == run_message) {
    self->run_posted();
    return 0;
  }
  if (self != nullptr && message == WM_TIMER && wparam == tick_timer) {
    self->tick_();
    return 0;
  }
  if (self != nullptr && message == WM_TIMER) {
    // Windows timers repeat until killed, and each of these tasks must run once.
    KillTimer(window, wparam);
    const auto found = self->timed_.find(wparam);
    if (found == self->timed_.end()) return 0;
    const std::function<void()> task = std::move(found->second);
    // The entry is gone before the task runs, so the task can start new timers or pump messages
    // without being found again.
    self->timed_.erase(found);
    task();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmora::webview2_double
