#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/startup_context.hpp"
#include "platform/portability.hpp"
#include "platform/shell_backend.hpp"
#include "platform/window/web_window_base.hpp"

namespace velmora::platform::gtk {

class GtkShell;

// A GtkWindow holding one WebKitWebView. Created and destroyed on the main thread.
class WebWindow final : public WebWindowBase<WebWindow> {
 public:
  WebWindow(GtkShell& shell, const config::WindowConfig& record, std::string start_address, std::string origin);
  ~WebWindow() override;

  // Main thread: builds the widgets, injects the document scripts and starts loading.
  void create(WebKitWebContext* context, const config::RgbaImage& icon);
  // Main thread, once after create: realizes the window and shows it when it is to be visible.
  void realize();

  // For the backend and real-engine tests. Null once the window is destroyed.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // What the GtkWindow does.
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  std::optional<BorderState> border_state() const override;
  tl::expected<NativeHandle, std::string> native_handle() const override;
  // What the web view does.
  void load(const std::string& address) override;
  void load_html(const std::string& html) override;
  std::string url() const override;
  std::optional<PageOrigin> page_origin() const override;
  using Window::run_script;
  void run_script(Script script, ScriptGate gate) override;
  void run_function(FunctionCall call) override;

  // The native calls of the page commands (NativeWindow), kept in window_operations.cpp unless said
  // otherwise. GTK places and sizes windows in logical pixels, and scales them by whole numbers.
  Unit pixel_unit() const override { return Unit::Logical; }
  // Kept in web_window.cpp.
  WindowSystem window_system() const override;
  // Whether the window is minimized, as the window manager has it; kept in x11_quirks.cpp.
  bool is_minimized() const override;
  // From the desktop's GTK settings.
  bool system_prefers_dark() const override;
  // Through the GtkWindow.
  std::string title() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_shown() const override;
  void set_title(const std::string& text) override;
  void set_icon(const Icon& icon) override;
  void set_client_size(int width, int height) override;
  void move_to(int x, int y) override;
  void center() override;
  void maximize() override;
  void unmaximize() override;
  void minimize() override;
  void unminimize() override;
  void request_attention(std::optional<AttentionKind> kind) override;
  void apply_size_bounds() override;
  Status apply_switch(WindowSwitch which, bool on) override;
  Status print() override;
  // False when the display has no pointer (a compositor without a seat): there is nothing to drag with.
  bool begin_system_move() override;
  void begin_system_resize(ResizeEdge edge) override;
  // Through the GdkWindow, its display and its pointer.
  double scale() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  bool is_fullscreen() const override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> monitors() const override;
  Status move_pointer(int x, int y) override;
  void apply_cursor() override;
  // Shows the cursor over the page, which the web view's own GdkWindow shows.
  void show_cursor(std::optional<CursorIcon> cursor) override;

 private:
  void connect_signals();
  struct PendingScript {
    std::shared_ptr<Backlog> backlog;
    std::size_t size;
    // The engine's finish function for the kind of run: a script's or a function call's.
    JSCValue* (*finish)(WebKitWebView*, GAsyncResult*, GError**);
  };
  // Any thread: counts `size` bytes in the backlog, then runs `hand_over(window)` on the main thread: at
  // once when called there, else through the main queue; uncounted when the queue is closed.
  template <typename HandOver>
  void hand_over_counted(std::size_t size, HandOver hand_over);
  // Main thread, at each commit and at each load's end: the first time, hands over what waited for the
  // view's first document.
  void first_document();
  // Main thread: hands over what waited, or drops it once the window is gone.
  void release_held();
  // Main thread: a window whose close waits for its page's first document (see on_delete) is destroyed
  // from the main loop's next turn.
  void close_now_if_waiting();
  static gboolean on_close_due(gpointer self);
  // Main thread: hands one script counted in the backlog to the web view.
  void evaluate(Script script, const ScriptGate& gate);
  static void on_evaluated(GObject* view, GAsyncResult* result, gpointer pending);
  // Main thread: hands one function call counted in the backlog as `size` bytes to the web view.
  void call(FunctionCall call, std::size_t size);
  void request_close() override;
  // What the native calls use, kept in window_operations.cpp. The window system's quirks are
  // kept in x11_quirks.cpp.
  void apply_functions();
  // Ends the web view's pointer grab so the window manager can take a drag; the pointer's root position.
  std::optional<std::pair<int, int>> release_pointer();
  void print_page();
  Status grab_cursor(bool grab);
  // Device pixels per logical pixel: GTK scales by whole numbers.
  int scale_factor() const;
  // Null before the window is realized.
  GdkWindow* gdk_window() const;
  // The time stamp for a request to the window manager: the current event's, else the X server's.
  guint32 user_time() const;
  // Main thread: maps a shown window again when the window manager dropped its map.
  void ensure_mapped();
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  // Tells the client of a change of the page; true when it takes a network failure in hand.
  bool page_event(PageEventKind kind, std::string address = {});

  GtkShell& shell_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  bool minimized_ = false;
  // Whether the load under way has failed: WebKit reports the end of a failed load as finished too.
  bool load_failed_ = false;
  int last_x_ = 0;
  int last_y_ = 0;
  int last_width_ = 0;
  int last_height_ = 0;
  int last_scale_ = 0;
  guint remap_source_ = 0;
  // What was handed over before the view had its first document, in order (see hand_over_counted).
  std::vector<std::function<void(WebWindow&)>> held_;
  bool has_document_ = false;
  // Whether the window's close waits for the page's first document, and what destroys it then or at the
  // latest after a while.
  bool closing_ = false;
  guint close_source_ = 0;
};

}  // namespace velmora::platform::gtk
