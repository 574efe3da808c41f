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
#include "platform/window/native_window.hpp"
#include "platform/window/window_commands.hpp"

namespace velmora::platform::win32 {

class Win32Shell;

// The failure of an operation on a window that has already been destroyed.
inline constexpr const char* window_gone = "the window is gone";

// A top-level Win32 window holding one web view host that fills its client area. An undecorated
// window keeps the system's frame functions (resize, maximize, the move and size loops) but gives its
// whole area to the client. Created and destroyed on the main thread.
class WebWindow final : public Window,
                        public NativeWindow,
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

  // The native calls of the page commands, kept in window_operations.cpp.
  WindowSystem window_system() const override { return WindowSystem::Win32; }
  Unit pixel_unit() const override { return Unit::Physical; }
  double scale() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_shown() const override;
  std::string title() const override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> monitors() const override;
  bool system_prefers_dark() const override;
  void set_title(const std::string& text) override;
  // The program's size limits hold here too, whether or not the window has a sizing frame.
  void set_client_size(int width, int height) override;
  void move_to(int x, int y) override;
  Status move_pointer(int x, int y) override;
  void apply_size_bounds() override;
  Status apply_switch(WindowSwitch which, bool on) override;
  void apply_cursor() override;
  void show_cursor(std::optional<CursorIcon> cursor) override;
  void request_attention(std::optional<AttentionKind> kind) override;
  void set_icon(const Icon& icon) override;
  void center() override;
  void maximize() override;
  void unmaximize() override;
  void minimize() override;
  void unminimize() override;
  Status print() override;
  bool begin_system_move() override;
  void begin_system_resize(ResizeEdge edge) override;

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
  // The outer size of a window whose client area has this size, in device pixels.
  SIZE outer_size(int client_width, int client_height) const;
  void place_on_monitor();
  void min_max_info(MINMAXINFO& info) const;
  LRESULT on_set_cursor(LPARAM lparam);
  const WindowState& state() const { return commands_.state(); }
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
  // The page commands, with the window's switches, which its styles follow, and its size limits in
  // logical pixels, scaled by the monitor's DPI whenever the system asks for them.
  WindowCommands commands_{*this, WindowState::from_record(record_)};
  bool transparent_ = false;
  bool fullscreen_ = false;
  // Where the window was before it went full screen.
  RECT restore_rect_{};
  bool restore_maximized_ = false;
  // A state asked for while the window was hidden, taken on when it is next shown: Win32 cannot
  // maximize or minimize a window without showing it.
  std::optional<int> show_state_on_show_;
  bool minimized_ = false;
};

}  // namespace velmora::platform::win32
