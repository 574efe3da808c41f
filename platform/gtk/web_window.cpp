#include "platform/gtk/web_window.hpp"

#include <gdk/gdkwayland.h>

#include "base/limits.hpp"
#include "base/page_text.hpp"
#include "platform/gtk/browser_controls.hpp"
#include "platform/gtk/file_drops.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/key_binding_view.hpp"
#include "platform/gtk/navigation_action.hpp"
#include "platform/gtk/opening_work_area.hpp"
#include "platform/gtk/page_origin.hpp"
#include "platform/gtk/permissions.hpp"
#include "platform/gtk/rendering.hpp"
#include "platform/gtk/wayland_decorations.hpp"
#include "platform/gtk/work_area_fit.hpp"
#include "platform/gtk/x11_headers.hpp"

namespace velmora::platform::gtk {

namespace {

// The isolated script world that alone may post on the bridge channel (see the relay script).
constexpr const char* bridge_world = "velmora-bridge";
constexpr const char* bridge_handler = "velmoraBridge";
// How long the close of a window whose page has no document yet waits for one (see on_delete).
constexpr guint close_wait_ms = 10000;

// Runs in the isolated world of the top document only. Page scripts post by dispatching this event on
// their document; frames of other origins cannot reach the top document, so their posts never arrive.
// Read in this world, the document's origin is the engine's own, out of reach of page scripts. It goes
// along with each text, so that access is decided for the document that posted it, even while the view
// is loading the next one: one string, the origin, a line break and the text (a serialized origin never
// holds a line break), which crosses between the processes at less cost than an object. A text longer
// than the bridge reads stays behind: the origin alone crosses over, to say that there was one. A page
// whose address has grown past its limit posts nothing at all, since WebKit would carry the address
// along with every text.
std::string relay_script() {
  return "document.addEventListener('__appshell_ipc__', function (event) {"
         "  var text = event.detail;"
         "  if (typeof text !== 'string') return;"
         "  if (location.href.length > " + std::to_string(limits::max_sender_address_characters) + ") return;"
         "  window.webkit.messageHandlers." + std::string(bridge_handler) + ".postMessage("
         "    text.length > " + std::to_string(limits::max_message_bytes) + " ? window.origin :"
         "    window.origin + '\\n' + text);"
         "}, true);";
}

}  // namespace

WebWindow::WebWindow(GtkShell& shell, const config::WindowConfig& record, std::string start_address,
                     std::string origin)
    : WebWindowBase(shell, record, std::move(start_address), std::move(origin)), shell_(shell) {}

WebWindow::~WebWindow() {
  if (remap_source_ != 0) g_source_remove(remap_source_);
  if (close_source_ != 0) g_source_remove(close_source_);
  if (content_) g_object_unref(content_);
}

void WebWindow::create(WebKitWebContext* context, const config::RgbaImage& icon) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, record_.title.c_str());
  gtk_window_set_decorated(window_, record_.decorations);
  if (!record_.decorations) keep_undecorated_on_wayland(window_);
  gtk_window_set_resizable(window_, record_.resizable);
  const GdkRectangle area = opening_work_area(window_);
  const FittedSize fitted = fit_to_work_area(record_, area.width, area.height);
  gtk_window_set_default_size(window_, static_cast<int>(fitted.width), static_cast<int>(fitted.height));
  // The least size may have been cut to the work area too.
  commands_.state().bounds.min_width = fitted.min_width;
  commands_.state().bounds.min_height = fitted.min_height;
  apply_size_bounds();
  // A window cut to a small screen's work area fills it, and is centred so that it lies whole inside
  // it, unless it was given a place of its own.
  const bool placed = record_.x && record_.y;
  if (record_.center || (fitted.cut && !placed)) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (placed) gtk_window_move(window_, static_cast<int>(*record_.x), static_cast<int>(*record_.y));
  gtk_window_set_keep_above(window_, record_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, record_.skip_taskbar);
  gtk_window_set_focus_on_map(window_, record_.focus);
  gtk_window_set_deletable(window_, record_.closable);
  if (record_.maximized) gtk_window_maximize(window_);
  if (record_.fullscreen) gtk_window_fullscreen(window_);

  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(window_, pixbuf);
  g_object_unref(pixbuf);

  // Only a compositing manager shows what lies behind a window. Without one, the X server shows a
  // transparent window's pixels as if laid over black, so there the window is drawn opaque over black:
  // it looks the same, and its page can be drawn without compositing.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  const bool see_through = record_.transparent && gdk_screen_is_composited(screen);
  if (see_through) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  content_ = webkit_user_content_manager_new();
  WebKitUserScript* relay = webkit_user_script_new_for_world(relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                             bridge_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, relay);
  webkit_user_script_unref(relay);
  for (const std::string& source : shell_.client().document_scripts(*this)) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content_, (std::string("script-message-received::") + bridge_handler).c_str(),
                   G_CALLBACK(&WebWindow::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, bridge_handler, bridge_world);

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (record_.user_agent) webkit_settings_set_user_agent(settings.get(), record_.user_agent->c_str());
  // Without a GPU, WebKit composites with a software OpenGL: every web process then starts a GL stack and
  // keeps its buffers for nothing a page can see. Drawing without compositing looks the same there, and
  // starts sooner with less memory. A see-through window keeps compositing: drawn without it, WebKit 2.50
  // blends each repaint over the last one where the page is not opaque, leaving ghosts of moved content.
  if (software_rendering_only() && !see_through) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content_, "settings", settings.get(), nullptr));
  if (record_.transparent) {
    const GdkRGBA backdrop{0, 0, 0, see_through ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view_, &backdrop);
  }
  answer_permission_requests(view_);
  if (!record_.file_drop_enabled) refuse_dropped_files(view_);
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), BrowserControls::attach(view_, [window = weak_from_this()] {
                      if (auto self = window.lock(); self && self->alive()) self->print_page();
                    }));
  connect_signals();
  alive_ = true;
  // The page starts loading before the window is realized, which takes the X server's round trips.
  webkit_web_view_load_uri(view_, start_address_.c_str());
}

void WebWindow::realize() {
  // Realized whether shown or not, so that a hidden window has a native handle too.
  gtk_widget_realize(GTK_WIDGET(window_));
  apply_functions();
  if (record_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

void WebWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&WebWindow::on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&WebWindow::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&WebWindow::on_focus_out), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&WebWindow::on_scale_factor), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&WebWindow::on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(&WebWindow::on_tls_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebWindow::on_process_terminated), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
}

void WebWindow::load(const std::string& address) {
  if (alive()) webkit_web_view_load_uri(view_, address.c_str());
}

void WebWindow::load_html(const std::string& html) {
  // Without a base address the page is shown at about:blank.
  if (alive()) webkit_web_view_load_html(view_, html.c_str(), nullptr);
}

std::string WebWindow::url() const {
  if (!view_) return {};
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

std::optional<PageOrigin> WebWindow::page_origin() const {
  if (!view_) return std::nullopt;
  return page_origin_of(webkit_web_view_get_uri(view_));
}

Status WebWindow::show() {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  gtk_widget_show(GTK_WIDGET(window_));
  ensure_mapped();
  return {};
}

Status WebWindow::hide() {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status WebWindow::set_focus() {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || minimized_ || gtk_window_is_active(window_)) return {};
  // A request without a user event behind it (a tray click over D-Bus) carries the X server's current
  // time, which window managers accept, rather than 0, which focus-stealing prevention may refuse.
  gtk_window_present_with_time(window_, user_time());
  return {};
}

// The delete event goes through GTK's event handling at once, as the window manager's close does.
// gtk_window_close would send it from an idle of its own that holds no reference to the window, and
// a second close, or a destruction in between, then has that idle write into a freed window.
void WebWindow::request_close() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return;
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gdk));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

tl::expected<NativeHandle, std::string> WebWindow::native_handle() const {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return tl::unexpected(std::string("the window has no native window yet"));
  if (GDK_IS_X11_WINDOW(gdk)) return NativeHandle{HandleKind::Xlib, static_cast<std::uintptr_t>(gdk_x11_window_get_xid(gdk))};
  if (GDK_IS_WAYLAND_WINDOW(gdk)) {
    return NativeHandle{HandleKind::Wayland, reinterpret_cast<std::uintptr_t>(gdk_wayland_window_get_wl_surface(gdk))};
  }
  return NativeHandle{HandleKind::Unknown, reinterpret_cast<std::uintptr_t>(gdk)};
}

WindowSystem WebWindow::window_system() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (GDK_IS_X11_DISPLAY(display)) return WindowSystem::X11;
  if (GDK_IS_WAYLAND_DISPLAY(display)) return WindowSystem::Wayland;
  return WindowSystem::Other;
}

// WebKit (2.50) never lets go of a web view that is closed while a script handed to it before its first
// document was committed is still waiting: the evaluation is neither answered nor dropped, and it keeps
// the view, its page and its content manager for the rest of the run. A view closed after its first
// commit is let go whatever it still has to run. So what a window is handed before its first document
// waits here, and goes to that document once it is committed (the document it was meant for: the one
// before is the empty one the view starts with), or is dropped if the window goes first.
template <typename HandOver>
void WebWindow::hand_over_counted(std::size_t size, HandOver hand_over) {
  backlog_->add(size);
  auto arrive = [hand_over = std::move(hand_over)](WebWindow& self) mutable {
    if (self.alive() && !self.has_document_) {
      self.held_.emplace_back(std::move(hand_over));
    } else {
      hand_over(self);
    }
  };
  if (shell_.on_main_thread()) return arrive(*this);
  if (!shell_.post([self = shared_from_this(), arrive = std::move(arrive)]() mutable { arrive(*self); })) {
    backlog_->remove(size);
  }
}

void WebWindow::first_document() {
  if (has_document_) return;
  has_document_ = true;
  release_held();
  close_now_if_waiting();
}

void WebWindow::release_held() {
  // Each one, run on a window that is gone, only takes itself out of the backlog.
  auto held = std::move(held_);
  held_.clear();
  for (auto& hand_over : held) hand_over(*this);
}

void WebWindow::run_script(Script script, ScriptGate gate) {
  const std::size_t size = script->size();
  hand_over_counted(size, [script = std::move(script), gate = std::move(gate)](WebWindow& self) mutable {
    self.evaluate(std::move(script), gate);
  });
}

void WebWindow::evaluate(Script script, const ScriptGate& gate) {
  const std::size_t size = script->size();
  if (!alive() || (gate && !gate(*this))) return backlog_->remove(size);
  // The callback tells when the page has run the script, which is what the backlog counts.
  webkit_web_view_evaluate_javascript(view_, script->data(), static_cast<gssize>(size), nullptr, nullptr, nullptr,
                                      &WebWindow::on_evaluated,
                                      new PendingScript{backlog_, size, &webkit_web_view_evaluate_javascript_finish});
}

void WebWindow::on_evaluated(GObject* view, GAsyncResult* result, gpointer pending) {
  std::unique_ptr<PendingScript> script(static_cast<PendingScript*>(pending));
  GError* error = nullptr;
  // A page's script may throw or yield a value that cannot cross over; either way it has run.
  if (JSCValue* value = script->finish(WEBKIT_WEB_VIEW(view), result, &error)) g_object_unref(value);
  if (error) g_error_free(error);
  script->backlog->remove(script->size);
}

void WebWindow::run_function(FunctionCall call) {
  std::size_t size = call.body.size();
  for (const auto& [name, text] : call.arguments) size += name.size() + text.size();
  hand_over_counted(size, [call = std::move(call), size](WebWindow& self) mutable { self.call(std::move(call), size); });
}

namespace {
// A text as a GVariant string, without a copy: the variant takes the text over. A GVariant string is UTF-8
// without a NUL; anything else in the text arrives as U+FFFD.
GVariant* string_variant(std::string text) {
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    return g_variant_new_take_string(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  }
  auto* held = new std::string(std::move(text));
  // The bytes of a string variant end with the NUL that std::string keeps after its last character.
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, held->c_str(), held->size() + 1, TRUE,
                                 [](gpointer held) { delete static_cast<std::string*>(held); }, held);
}
}  // namespace

void WebWindow::call(FunctionCall call, std::size_t size) {
  if (!alive()) return backlog_->remove(size);
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  for (auto& [name, text] : call.arguments) {
    g_variant_builder_add(&arguments, "{sv}", name.c_str(), string_variant(std::move(text)));
  }
  GVariant* packed = g_variant_ref_sink(g_variant_builder_end(&arguments));
  webkit_web_view_call_async_javascript_function(view_, call.body.data(), static_cast<gssize>(call.body.size()), packed,
                                                 nullptr, nullptr, nullptr, &WebWindow::on_evaluated,
                                                 new PendingScript{backlog_, size,
                                                                   &webkit_web_view_call_async_javascript_function_finish});
  g_variant_unref(packed);
}

std::optional<BorderState> WebWindow::border_state() const {
  if (!alive()) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_window_get_device_position(gdk, pointer, &x, &y, nullptr);
  const int scale = gdk_window_get_scale_factor(gdk);
  BorderState state;
  state.decorated = gtk_window_get_decorated(window_);
  state.resizable = gtk_window_get_resizable(window_);
  state.maximized = gtk_window_is_maximized(window_);
  state.scale = scale;
  state.width = gdk_window_get_width(gdk) * scale;
  state.height = gdk_window_get_height(gdk) * scale;
  state.cursor_x = x * scale;
  state.cursor_y = y * scale;
  return state;
}

// WebKitGTK (2.50) keeps, for the rest of the run, the thread of the connection to a web process when
// the web view is destroyed while that process is still starting: a thread kept for about one window in
// fifty when a page makes windows and closes them at once, as fast as it can (a bare WebKitGTK program
// that destroys its windows 20 ms after making them does the same). A view destroyed once its first
// document has come keeps nothing. So a window closed before its page has a document is hidden at once
// and destroyed when the document comes, when its first load fails or its process ends, or after a while
// at the latest; a close asked again meanwhile is the same close.
gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (window->closing_) return TRUE;
  const bool keep_open = window->shell_.client().on_window_event(*window, event_of(WindowEventKind::CloseRequested));
  if (keep_open) return TRUE;
  if (window->has_document_) return FALSE;
  window->closing_ = true;
  gtk_widget_hide(GTK_WIDGET(window->window_));
  window->close_source_ = g_timeout_add(close_wait_ms, &WebWindow::on_close_due, window);
  return TRUE;
}

void WebWindow::close_now_if_waiting() {
  if (!closing_) return;
  // Out of WebKit's signal, which must not see its view destroyed under it.
  if (close_source_ != 0) g_source_remove(close_source_);
  close_source_ = g_idle_add(&WebWindow::on_close_due, this);
}

gboolean WebWindow::on_close_due(gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->close_source_ = 0;
  gtk_widget_destroy(GTK_WIDGET(window->window_));
  return G_SOURCE_REMOVE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // The registry may hold the last reference; keep the object until this handler is done.
  auto keep = window->shared_from_this();
  window->alive_ = false;
  // Nothing the main loop holds for this window outlives it: its signal handlers, its re-map check.
  g_signal_handlers_disconnect_by_data(window->content_, window);
  g_signal_handlers_disconnect_by_data(window->window_, window);
  g_signal_handlers_disconnect_by_data(window->view_, window);
  if (window->remap_source_ != 0) {
    g_source_remove(window->remap_source_);
    window->remap_source_ = 0;
  }
  if (window->close_source_ != 0) {
    g_source_remove(window->close_source_);
    window->close_source_ = 0;
  }
  window->release_held();
  if (window->view_) destroy_key_binding_view(window->view_);
  window->shell_.client().on_page_event(*window, {PageEventKind::Closed, {}});
  window->shell_.client().on_window_event(*window, event_of(WindowEventKind::Destroyed));
  window->view_ = nullptr;
  window->window_ = nullptr;
  window->shell_.window_destroyed(*window);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->window_));
  if (event->width != window->last_width_ || event->height != window->last_height_) {
    window->last_width_ = event->width;
    window->last_height_ = event->height;
    WindowEvent resized = event_of(WindowEventKind::Resized);
    resized.width = static_cast<unsigned>(event->width * scale);
    resized.height = static_cast<unsigned>(event->height * scale);
    window->shell_.client().on_window_event(*window, resized);
  }
  if (event->x != window->last_x_ || event->y != window->last_y_) {
    window->last_x_ = event->x;
    window->last_y_ = event->y;
    WindowEvent moved = event_of(WindowEventKind::Moved);
    moved.x = event->x * scale;
    moved.y = event->y * scale;
    window->shell_.client().on_window_event(*window, moved);
  }
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<WebWindow*>(self)->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->shell_.client().on_window_event(*window, event_of(WindowEventKind::Focused));
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->shell_.client().on_window_event(*window, event_of(WindowEventKind::Blurred));
  return FALSE;
}

void WebWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->window_));
  if (scale == window->last_scale_) return;
  window->last_scale_ = scale;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window->window_, &width, &height);
  WindowEvent changed = event_of(WindowEventKind::ScaleChanged);
  changed.width = static_cast<unsigned>(width * scale);
  changed.height = static_cast<unsigned>(height * scale);
  changed.scale_factor = static_cast<double>(scale);
  window->shell_.client().on_window_event(*window, changed);
}

bool WebWindow::page_event(PageEventKind kind, std::string address) {
  auto keep = shared_from_this();
  return shell_.client().on_page_event(*this, {kind, std::move(address)});
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const gchar* uri = webkit_web_view_get_uri(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      window->load_failed_ = false;
      break;
    case WEBKIT_LOAD_COMMITTED:
      window->page_event(PageEventKind::Committed, uri ? uri : "");
      window->first_document();
      break;
    case WEBKIT_LOAD_FINISHED:
      // A first load that failed before any document commits ends here, in the view's own empty one.
      window->first_document();
      if (!window->load_failed_) window->page_event(PageEventKind::Loaded, uri ? uri : "");
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

namespace {

// Whether a failed load got no answer from the site at all, as opposed to a load the page or the user
// stopped, a download, or an address WebKit does not load. The errors arrive in GIO's domains, as the
// network stack raised them, or in WebKit's network domain.
bool is_network_error(const GError* error) {
  if (!error) return false;
  if (error->domain == G_IO_ERROR) return error->code != G_IO_ERROR_CANCELLED;
  if (error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR) return true;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    return error->code == WEBKIT_NETWORK_ERROR_FAILED || error->code == WEBKIT_NETWORK_ERROR_TRANSPORT;
  }
  return false;
}

// A load stopped before its end: by a newer load, by the page, or by the engine itself. WebKit's own
// handler passes over its network domain's code for this, but shows a page of its own with the error's
// text ("Operation was cancelled") at the address for GIO's, which the engine raises too.
bool is_cancellation(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

}  // namespace

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent stage, gchar* failing_uri, GError* error,
                                   gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->load_failed_ = true;
  if (is_cancellation(error)) {
    // Dropped before anything of the page arrived: the site never answered this load.
    if (stage == WEBKIT_LOAD_STARTED) window->page_event(PageEventKind::Cancelled, failing_uri ? failing_uri : "");
    // Handled: nothing stands in for a load that was only stopped.
    return TRUE;
  }
  if (!is_network_error(error)) return FALSE;
  return window->page_event(PageEventKind::NetworkFailure, failing_uri ? failing_uri : "") ? TRUE : FALSE;
}

gboolean WebWindow::on_tls_failed(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags,
                                  gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->load_failed_ = true;
  return window->page_event(PageEventKind::NetworkFailure, failing_uri ? failing_uri : "") ? TRUE : FALSE;
}

void WebWindow::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // A window whose close waited for its page goes now; there is nothing to bring back in it.
  if (window->closing_) return window->close_now_if_waiting();
  // Only a process that the program itself ends is not a loss.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  window->page_event(PageEventKind::ProcessGone);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  // Only a navigation in the view itself is the client's to decide here; a request for a new window
  // opens none (the view makes no new view), and a response is WebKit's and the downloads' business.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* window = static_cast<WebWindow*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const Navigation navigation = navigation_of(action);
  auto keep = window->shared_from_this();
  switch (window->shell_.client().on_navigation(*window, navigation)) {
    case NavigationDecision::Allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationDecision::Download:
      // WebKitGTK's reference names only use and ignore for a navigation's decision; 2.50 carries out a
      // download on one too (test_downloads.py saves a blob: and a data: link this way), and the download
      // then asks where to save it (downloads.cpp), as every download does.
      webkit_policy_decision_download(decision);
      break;
    case NavigationDecision::Cancel:
    case NavigationDecision::OpenOutside:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(message)) return;
  // As bytes, with their length: a text may hold NUL characters, which a C string would end at.
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string_view posted(data, size);
  const std::size_t line_break = posted.find('\n');
  PageSender sender;
  sender.origin = page_origin_of(std::string(posted.substr(0, line_break)).c_str());
  // For the texts that quote it, as far as they quote it, without copying an address a page has grown.
  const gchar* address = webkit_web_view_get_uri(window->view_);
  sender.url = shorten(address != nullptr ? address : "");
  auto keep = window->shared_from_this();
  if (line_break == std::string_view::npos) {
    window->shell_.client().on_page_message(*window, sender, std::nullopt);
  } else {
    window->shell_.client().on_page_message(*window, sender, posted.substr(line_break + 1));
  }
  g_bytes_unref(bytes);
}

}  // namespace velmora::platform::gtk
