#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "config/app_config.hpp"
#include "platform/shell.hpp"
#include "platform/shell_backend.hpp"
#include "platform/window/native_window.hpp"
#include "platform/window/window_commands.hpp"

namespace velmora::platform {

// The failure of an operation on a window that has already been destroyed.
inline constexpr const char* window_gone = "the window is gone";

// What every backend's window with a web view has in common: its record, label, origins and life, the
// close request queued to the main loop, the count of scripts its page has yet to run, and the page
// commands, carried out through the native calls the backend's window offers. `Backend` is that window,
// which its shared pointers name. Created and destroyed on the main thread.
template <typename Backend>
class WebWindowBase : public Window, public NativeWindow, public std::enable_shared_from_this<Backend> {
 public:
  const std::string& label() const final { return record_.label; }
  const std::string& origin() const final { return origin_; }
  bool alive() const final { return alive_.load(); }
  const std::string& start_address() const final { return start_address_; }
  ScriptBacklog script_backlog() const final { return {backlog_->scripts.load(), backlog_->bytes.load()}; }

  tl::expected<bool, std::string> is_visible() const final {
    if (!alive()) return tl::unexpected(std::string(window_gone));
    return is_shown();
  }

  // A window is closed once: a request made while another waits in the queue is that same close.
  Status close() final {
    if (close_queued_.exchange(true)) return {};
    std::shared_ptr<WebWindowBase> self = this->shared_from_this();
    const bool queued = owner_.post([self] {
      self->close_queued_ = false;
      if (self->alive()) self->request_close();
    });
    if (!queued) {
      close_queued_ = false;
      return tl::unexpected(std::string(loop_gone));
    }
    return {};
  }

  tl::expected<WindowValue, std::string> perform(const WindowCommand& command) final {
    if (!alive()) return tl::unexpected(std::string(window_gone));
    return commands_.perform(command);
  }

  void set_resize_cursor(ResizeEdge edge) final {
    if (alive()) commands_.show_resize_cursor(edge);
  }

  void begin_resize_drag(ResizeEdge edge) final {
    if (alive()) begin_system_resize(edge);
  }

 protected:
  WebWindowBase(Shell& shell, const config::WindowConfig& record, std::string start_address, std::string origin)
      : record_(record), start_address_(std::move(start_address)), origin_(std::move(origin)), owner_(shell) {}

  // Counts the scripts handed to the page and not yet evaluated. Shared with the evaluation callbacks,
  // which may come after the window is gone.
  struct Backlog {
    std::atomic<std::size_t> scripts{0};
    std::atomic<std::size_t> bytes{0};
    void add(std::size_t size) {
      scripts.fetch_add(1);
      bytes.fetch_add(size);
    }
    void remove(std::size_t size) {
      scripts.fetch_sub(1);
      bytes.fetch_sub(size);
    }
  };

  // Main thread, from the queued close: asks the window to close as a user's close would, at once.
  virtual void request_close() = 0;

  static WindowEvent event_of(WindowEventKind kind) {
    WindowEvent event;
    event.kind = kind;
    return event;
  }

  const WindowState& state() const { return commands_.state(); }

  const config::WindowConfig record_;
  const std::string start_address_;
  const std::string origin_;
  std::atomic<bool> alive_{false};
  std::shared_ptr<Backlog> backlog_ = std::make_shared<Backlog>();
  // The page commands, with the state the window keeps for them: its switches, its size limits in
  // logical pixels and the cursor pages asked for.
  WindowCommands commands_{*this, WindowState::from_record(record_)};

 private:
  // The shell whose main queue takes the close request.
  Shell& owner_;
  // Set while a close request waits in the main queue; later requests are covered by it.
  std::atomic<bool> close_queued_{false};
};

}  // namespace velmora::platform
