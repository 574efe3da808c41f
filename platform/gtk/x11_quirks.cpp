// The window system's quirks that the GTK backend works around, each in one place: what it works
// around, where it was seen, and when it can go. Off X11 each of them gives way to GDK's own answer.
#include "platform/gtk/x11_quirks.hpp"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/gtk/web_window.hpp"
#include "platform/gtk/x11_headers.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* silent_display_text = "the display {} does not answer (waited {} s)";

// How long a shown window may stay withdrawn before it is mapped again.
constexpr guint remap_check_ms = 300;

// The window manager's WM_STATE of an X11 window (NormalState, IconicState, WithdrawnState), if it set one.
std::optional<long> wm_state(GdkWindow* gdk) {
  GdkDisplay* display = gdk_window_get_display(gdk);
  const Atom wm_state = gdk_x11_get_xatom_by_name_for_display(display, "WM_STATE");
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<long> state;
  gdk_x11_display_error_trap_push(display);
  if (XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk), wm_state, 0, 2, False, wm_state, &type,
                         &format, &items, &after, &data) == Success &&
      data) {
    if (format == 32 && items >= 1) state = reinterpret_cast<long*>(data)[0];
    XFree(data);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return state;
}

// Whether the window is on screen or minimized by the window manager, rather than left withdrawn.
// Works around GTK 3's X11 backend, which reads an unmap it did not ask for as an iconify: the server's
// map state and the window manager's WM_STATE tell a real iconify from a dropped map. Seen under openbox
// after a hide and a show in quick succession. It can go with the GTK 3 X11 backend.
bool shown_or_minimized(GdkWindow* gdk) {
  if (!GDK_IS_X11_WINDOW(gdk)) return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
  GdkDisplay* display = gdk_window_get_display(gdk);
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  const bool viewable =
      XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk), &attributes) == 0 ||
      attributes.map_state == IsViewable;
  gdk_x11_display_error_trap_pop_ignored(display);
  return viewable || wm_state(gdk) == IconicState;
}

// A request made without a user event behind it (a tray click over D-Bus) has no event time. Works
// around focus-stealing prevention, which may refuse a request stamped 0 (GDK_CURRENT_TIME) but accepts
// the X server's current time. Seen with openbox and xfwm4 on a tray click. It can go with X11: Wayland
// compositors take activation tokens instead.
guint32 server_time(GdkWindow* gdk) {
  guint32 timestamp = gtk_get_current_event_time();
  if (timestamp == GDK_CURRENT_TIME && GDK_IS_X11_WINDOW(gdk)) timestamp = gdk_x11_get_server_time(gdk);
  return timestamp;
}

}  // namespace

// Works around window managers that drop a map request arriving while the unmap of an earlier hide is
// still queued, leaving a window that GTK shows as visible but that never appears. Seen under openbox,
// which logs "Trying to manage unmapped window". A little later, a window still not on screen is mapped
// again. It can go once the window managers the client supports no longer drop such a map.
void WebWindow::ensure_mapped() {
  if (remap_source_ != 0) return;
  std::weak_ptr<WebWindow> weak = weak_from_this();
  auto* holder = new std::weak_ptr<WebWindow>(weak);
  remap_source_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, remap_check_ms,
      [](gpointer data) -> gboolean {
        auto self = static_cast<std::weak_ptr<WebWindow>*>(data)->lock();
        if (!self) return G_SOURCE_REMOVE;
        self->remap_source_ = 0;
        if (!self->alive() || !gtk_widget_get_visible(GTK_WIDGET(self->window_))) return G_SOURCE_REMOVE;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(self->window_));
        if (gdk && !shown_or_minimized(gdk)) {
          gdk_window_show(gdk);
          self->ensure_mapped();
        }
        return G_SOURCE_REMOVE;
      },
      holder, [](gpointer data) { delete static_cast<std::weak_ptr<WebWindow>*>(data); });
}

// Works around the lag between an iconify and GTK's event about it: the server knows first, and a tray
// click that comes between the two must already see the window as minimized. Seen in tray clicks right
// after a minimize under openbox. It can go with the GTK 3 X11 backend.
bool WebWindow::is_minimized() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || !GDK_IS_X11_WINDOW(gdk) || !gtk_widget_get_visible(GTK_WIDGET(window_))) return minimized_;
  return wm_state(gdk) == IconicState;
}

guint32 WebWindow::user_time() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk ? server_time(gdk) : GDK_CURRENT_TIME;
}

// Works around the implicit pointer grab the web view holds from the button press that starts a drag:
// while it lasts, the window manager cannot take the pointer for a move or resize. Seen with WebKitGTK
// 2.50 under X11 window managers. It can go once WebKitGTK hands the grab over itself.
std::optional<std::pair<int, int>> WebWindow::release_pointer() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return std::nullopt;
  // A compositor may offer no seat, or a seat without a pointer; then there is no drag to hand over.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int root_x = 0;
  int root_y = 0;
  gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
  gdk_seat_ungrab(seat);
  return std::make_pair(root_x, root_y);
}

std::optional<std::string> silent_display(std::chrono::milliseconds wait) {
  const char* backends = std::getenv("GDK_BACKEND");
  if (backends && *backends && std::string_view(backends).find("x11") == std::string_view::npos &&
      std::string_view(backends) != "*") {
    return std::nullopt;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  // Xlib has no time limit of its own: a thread opens the display while this one waits. A thread that
  // never comes back is left behind, and the process ends soon after.
  struct Opening {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
  };
  auto opening = std::make_shared<Opening>();
  std::thread([opening] {
    if (Display* connection = XOpenDisplay(nullptr)) XCloseDisplay(connection);
    std::lock_guard lock(opening->mutex);
    opening->done = true;
    opening->answered.notify_all();
  }).detach();
  std::unique_lock lock(opening->mutex);
  if (opening->answered.wait_for(lock, wait, [&] { return opening->done; })) return std::nullopt;
  return fmt::format(silent_display_text, display, std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

}  // namespace velmora::platform::gtk
