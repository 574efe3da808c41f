#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "config/startup_context.hpp"
#include "platform/shell_backend.hpp"
#include "platform/win32/message_window.hpp"
#include "platform/win32/unique_handle.hpp"
#include "platform/win32/web_view_host.hpp"

namespace velmora::platform::win32 {

class Win32Shell;

// The failure of an operation on a window that has already been destroyed.
inline constexpr const char* window_gone = "the window is gone";

// A top-level Win32 window holding one web view host that fills its client area. An undecorated
// window keeps the system's frame functions (resize, maximize, the move and size loops) but gives its
// whole area to the client. Created and destroyed on the main thread.
class WebWindow final : public Window,
                        public std::enable_shared_from_this<WebWindow>,
                        private MessageWindow,
                        private WebViewEvents {
 public:
  WebWindow(Win32Shell& shell, const config::WindowConfig& record, std::string start_address, std::string origin);
  ~WebWindow() override;

  // Main thread: creates the window, sized and placed for its monitor, and its web view, and starts
  // loading; shows it when the record says so.
  Status create(const config::RgbaImage& icon, const WebViewSetup& setup);

  const std::string& label() const override { return label_; }
  const std::string& origin() const override { return origin_; }
  bool alive() const override { return alive_.load(); }
  std::string url() const override;
  std::optional<PageOrigin> page_origin() const override;
  tl::expected<bool, std::string> is_visible() const override;
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status close() override;
  tl::expected<NativeHandle, std::string> native_handle() const override;
  using Window::run_script;
  void run_script(Script script, ScriptGate gate) override;
  void run_function(FunctionCall call) override;
  ScriptBacklog script_backlog() const override { return {backlog_->scripts.load(), backlog_->bytes.load()}; }
  std::optional<BorderState> border_state() const override;
  void set_resize_cursor(ResizeEdge edge) override;
  void begin_resize_drag(ResizeEdge edge) override;
  tl::expected<WindowValue, std::string> perform(const WindowCommand& command) override;
  const std::string& start_address() const override { return start_address_; }
  void load(const std::string& address) override;
  void load_html(const std::string& html) override;

  // Null once the window is destroyed. Main thread.
  HWND window_handle() const { return hwnd(); }

 private:
  struct Backlog {
    std::atomic<std::size_t> scripts{0};
    std::atomic<std::size_t> bytes{0};
    void add(std::size_t size);
    void remove(std::size_t size);
  };

  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
  void on_window_gone() override;
  void on_page_message(const PageSender& sender, std::optional<std::string_view> text) override;
  bool on_page_event(const PageEvent& event) override;
  std::optional<LocalResponse> on_local_request(std::string_view address) override;

  // Any thread: counts `size` bytes, then hands `script` to the page on the main thread.
  void hand_over(std::shared_ptr<const std::string> script, ScriptGate gate);
  void evaluate(const std::shared_ptr<const std::string>& script, const ScriptGate& gate);
  void request_close();
  void report(const WindowEvent& event);
  void fit_content();
  // The window's style and extended style from its switches, keeping its visibility and state bits.
  DWORD style() const;
  DWORD ex_style() const;
  void apply_style();
  // Device pixels per logical pixel on the window's monitor.
  double scale() const;
  // The outer size of a window whose client area has this size, in device pixels.
  SIZE outer_size(int client_width, int client_height) const;
  void size_client(int width, int height);
  void place_on_monitor();
  void center_on_monitor();
  void min_max_info(MINMAXINFO& info) const;
  LRESULT on_set_cursor(LPARAM lparam);
  void set_icon(const Icon& icon);
  // Page commands, kept in window_operations.cpp.
  tl::expected<WindowValue, std::string> query(WindowQuery question) const;
  Status apply(const WindowCommand& change);
  Status act(WindowAction action);
  Status turn(WindowSwitch which, bool on);
  Status set_fullscreen(bool on);
  Status protect_content(bool on);
  void start_system_loop(WPARAM hit);

  Win32Shell& shell_;
  const std::string label_;
  const config::WindowConfig record_;
  const std::string start_address_;
  const std::string origin_;
  std::atomic<bool> alive_{false};
  std::atomic<bool> close_queued_{false};
  std::shared_ptr<Backlog> backlog_ = std::make_shared<Backlog>();
  std::unique_ptr<WebViewHost> view_;
  UniqueIcon big_icon_;
  UniqueIcon small_icon_;
  // The window's switches, which its styles follow.
  bool decorated_ = true;
  bool resizable_ = true;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool closable_ = true;
  bool always_on_top_ = false;
  bool skip_taskbar_ = false;
  bool transparent_ = false;
  bool fullscreen_ = false;
  // Where the window was before it went full screen.
  RECT restore_rect_{};
  bool restore_maximized_ = false;
  // A state asked for while the window was hidden, taken on when it is next shown: Win32 cannot
  // maximize or minimize a window without showing it.
  std::optional<int> show_state_on_show_;
  // Size limits in logical pixels, scaled by the monitor's DPI whenever the system asks for them.
  std::optional<double> min_width_, min_height_, max_width_, max_height_;
  CursorIcon cursor_ = CursorIcon::Default;
  bool cursor_visible_ = true;
  bool minimized_ = false;
};

}  // namespace velmora::platform::win32
