// The native calls of the page commands on the GTK window; the commands themselves are carried out in
// platform/window/window_commands.cpp.
#include <algorithm>

#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/web_window.hpp"
#include "platform/window/resize_edges.hpp"
#include "platform/window/window_commands.hpp"

namespace velmora::platform::gtk {

namespace {

// One text for each way a grab can fail: window not yet realized, display without a seat, or a
// refusal by the window system.
constexpr const char* grab_failed = "the pointer could not be grabbed";
constexpr const char* no_pointer_to_move = "there is no pointer to move";

// CSS cursor names, in the order of CursorIcon.
constexpr const char* cursor_css_names[] = {
    "default", "crosshair", "pointer", "default", "move", "text", "wait", "help", "progress", "not-allowed",
    "context-menu", "cell", "vertical-text", "alias", "copy", "no-drop", "grab", "grabbing", "all-scroll",
    "zoom-in", "zoom-out", "e-resize", "n-resize", "ne-resize", "nw-resize", "s-resize", "se-resize",
    "sw-resize", "w-resize", "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "col-resize", "row-resize",
};
// Casting a CursorIcon indexes this table directly. The check catches an icon added or dropped on
// one side, but not two entries in the wrong order.
static_assert(std::size(cursor_css_names) == static_cast<std::size_t>(CursorIcon::RowResize) + 1);

// GDK's edges, in the order of ResizeEdge.
constexpr GdkWindowEdge gdk_edges[] = {
    GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_SOUTH,      GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_WEST,
    GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST,
};
static_assert(std::size(gdk_edges) == resize_edge_count);

// Logical to device pixels. A negative side becomes 0 before the cast, which would otherwise turn
// it into a huge unsigned number; 800 by 600 at scale 2 gives 1600 by 1200.
PhysicalSize physical_size(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(std::max(width, 0) * scale), static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

// GDK gives the geometry in logical pixels, so both the size and the position are multiplied by
// this monitor's own scale: a 1920 by 1080 area at x 1920 with scale 2 becomes 3840 by 2160 at x
// 3840. The name keeps its default when GDK knows no model.
Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  Monitor result;
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.size = physical_size(area.width, area.height, scale);
  result.position = {area.x * scale, area.y * scale};
  result.scale_factor = scale;
  return result;
}

}  // namespace

int WebWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

double WebWindow::scale() const { return scale_factor(); }

GdkWindow* WebWindow::gdk_window() const { return gtk_widget_get_window(GTK_WIDGET(window_)); }

// Top left corner of the content, without the window manager's frame. Before the window is
// realized there is no GdkWindow to ask, and the result is 0, 0.
PhysicalPosition WebWindow::inner_position() const {
  const int factor = scale_factor();
  int x = 0;
  int y = 0;
  if (GdkWindow* gdk = gdk_window()) gdk_window_get_origin(gdk, &x, &y);
  return PhysicalPosition{x * factor, y * factor};
}

PhysicalPosition WebWindow::outer_position() const {
  const int factor = scale_factor();
  GdkRectangle frame{};
  // The frame extents take in the title bar and borders that the window manager adds, unlike the
  // origin used for the inner position.
  if (GdkWindow* gdk = gdk_window()) gdk_window_get_frame_extents(gdk, &frame);
  return PhysicalPosition{frame.x * factor, frame.y * factor};
}

PhysicalSize WebWindow::inner_size() const {
  int width = 0;
  int height = 0;
  // GTK answers this before the window is realized too, so no GdkWindow is needed here.
  gtk_window_get_size(window_, &width, &height);
  return physical_size(width, height, scale_factor());
}

PhysicalSize WebWindow::outer_size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  GdkWindow* gdk = gdk_window();
  // The frame is asked for only while the window is mapped; otherwise the outer size equals the
  // inner one.
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    // The larger value wins on each side, so the outer size never comes out below the inner one. A
    // client of 800 by 600 in a frame of 802 by 630 gives 802 by 630, or 1604 by 1260 at scale 2.
    width = std::max(width, frame.width);
    height = std::max(height, frame.height);
  }
  return physical_size(width, height, scale_factor());
}

bool WebWindow::is_fullscreen() const {
  GdkWindow* gdk = gdk_window();
  // This is the state GDK last recorded, so it can lag behind a fullscreen request that the window
  // manager has yet to carry out.
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

bool WebWindow::is_maximized() const { return gtk_window_is_maximized(window_) != FALSE; }

bool WebWindow::is_focused() const { return gtk_window_is_active(window_) != FALSE; }

// The widget's visible flag, not presence on screen: a minimized window still counts as shown.
bool WebWindow::is_shown() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

std::string WebWindow::title() const {
  const char* title = gtk_window_get_title(window_);
  // GTK returns null for a window without a title, and a std::string must not be built from null.
  return std::string(title ? title : "");
}

std::optional<Monitor> WebWindow::current_monitor() const {
  GdkWindow* gdk = gdk_window();
  // Needs a realized window; before that there is no current monitor, and no other one is put in
  // its place.
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window_)), gdk) : nullptr;
  return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
}

std::optional<Monitor> WebWindow::primary_monitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
  return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
}

std::vector<Monitor> WebWindow::monitors() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(monitor_of(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

bool WebWindow::system_prefers_dark() const { return GtkShell::system_prefers_dark(); }

void WebWindow::set_title(const std::string& text) { gtk_window_set_title(window_, text.c_str()); }

// Logical pixels, without the window manager's frame. GTK requires both sides to be greater than
// 0.
void WebWindow::set_client_size(int width, int height) { gtk_window_resize(window_, width, height); }

void WebWindow::move_to(int x, int y) { gtk_window_move(window_, x, y); }

Status WebWindow::move_pointer(int x, int y) {
  GdkWindow* gdk = gdk_window();
  // Without a GdkWindow there is no origin to count from, so an unrealized window gets the same
  // error as a destroyed one.
  if (!gdk) return tl::unexpected(std::string(window_gone));
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gdk, &origin_x, &origin_y);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return tl::unexpected(std::string(no_pointer_to_move));
  // The caller's point is relative to the content, while the warp takes root coordinates: 20, 30
  // in a window whose origin is 100, 50 moves the pointer to 120, 80. All of these are logical
  // pixels, so no scale is applied.
  gdk_device_warp(pointer, gdk_window_get_screen(gdk), origin_x + x, origin_y + y);
  return {};
}

void WebWindow::request_attention(std::optional<AttentionKind> kind) {
  // X11 has one kind of attention request, the urgency hint; none withdraws it.
  gtk_window_set_urgency_hint(window_, kind.has_value());
}

void WebWindow::set_icon(const Icon& icon) {
  // g_bytes_new copies the pixels, so the icon need not outlive this call.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  // Four bytes a pixel (RGB and alpha, 8 bits each) with no padding between rows: an icon 32
  // pixels wide has rows of 128 bytes. The buffer must hold width * height * 4 bytes.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  gtk_window_set_icon(window_, pixbuf);
  g_object_unref(pixbuf);
}

void WebWindow::maximize() { gtk_window_maximize(window_); }

void WebWindow::unmaximize() { gtk_window_unmaximize(window_); }

void WebWindow::minimize() { gtk_window_iconify(window_); }

void WebWindow::unminimize() {
  gtk_window_deiconify(window_);
  // The window manager confirms later; until then a focus request must not take the window for
  // minimized and do nothing.
  minimized_ = false;
}

Status WebWindow::print() {
  // print_page returns nothing, so success here means only that printing was asked for.
  print_page();
  return {};
}

Status WebWindow::apply_switch(WindowSwitch which, bool on) {
  switch (which) {
    case WindowSwitch::Resizable:
      gtk_window_set_resizable(window_, on);
      return {};
    case WindowSwitch::Maximizable:
    case WindowSwitch::Minimizable:
      // The new value is read from the window's state and not from `on`, so the state must be
      // updated before this call.
      apply_functions();
      return {};
    case WindowSwitch::Closable:
      // Must come before apply_functions, which reads the close function from GTK's deletable
      // flag.
      gtk_window_set_deletable(window_, on);
      apply_functions();
      return {};
    case WindowSwitch::Decorations:
      gtk_window_set_decorated(window_, on);
      return {};
    case WindowSwitch::AlwaysOnTop:
      gtk_window_set_keep_above(window_, on);
      return {};
    case WindowSwitch::ContentProtected:
      // X11 has no way to keep a window out of screen captures.
      return {};
    case WindowSwitch::Fullscreen:
      if (on) {
        gtk_window_fullscreen(window_);
      } else {
        gtk_window_unfullscreen(window_);
      }
      return {};
    case WindowSwitch::SkipTaskbar:
      gtk_window_set_skip_taskbar_hint(window_, on);
      gtk_window_set_skip_pager_hint(window_, on);
      return {};
    case WindowSwitch::CursorGrab:
      return grab_cursor(on);
    case WindowSwitch::CursorVisible:
      apply_cursor();
      return {};
    case WindowSwitch::IgnoreCursorEvents:
      if (on) {
        // An empty input region leaves no part of the window that takes the pointer, so clicks go
        // to what lies beneath. Passing null below removes the region and makes the whole window
        // take input again.
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nothing);
        cairo_region_destroy(nothing);
      } else {
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
      }
      return {};
  }
  // Reached only by a value outside the cases above, since each of them returns.
  return tl::unexpected(std::string(not_an_operation));
}

void WebWindow::apply_size_bounds() {
  const SizeBounds& bounds = state().bounds;
  GdkGeometry geometry{};
  int hints = 0;
  if (bounds.min_width || bounds.min_height) {
    // A hint covers both sides at once, so a side without a bound gets a harmless value: a minimum
    // width of 400 alone gives 400 by 0. For the maximum, the open side gets G_MAXSHORT, 32767.
    geometry.min_width = static_cast<int>(bounds.min_width.value_or(0));
    geometry.min_height = static_cast<int>(bounds.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (bounds.max_width || bounds.max_height) {
    geometry.max_width = static_cast<int>(bounds.max_width.value_or(G_MAXSHORT));
    geometry.max_height = static_cast<int>(bounds.max_height.value_or(G_MAXSHORT));
    hints |= GDK_HINT_MAX_SIZE;
  }
  // Called even when no bound is set: hints of 0 lift limits set earlier.
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// The window manager's own maximize, minimize and close functions follow the window's switches.
void WebWindow::apply_functions() {
  GdkWindow* gdk = gdk_window();
  // The functions belong to the GdkWindow, so a call before the window is realized has no effect
  // and must be repeated afterwards.
  if (!gdk) return;
  int disabled = 0;
  if (!state().maximizable) disabled |= GDK_FUNC_MAXIMIZE;
  if (!state().minimizable) disabled |= GDK_FUNC_MINIMIZE;
  if (!gtk_window_get_deletable(window_)) disabled |= GDK_FUNC_CLOSE;
  // With GDK_FUNC_ALL set, the other bits name the functions to take away.
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GDK_FUNC_ALL | disabled));
}

void WebWindow::apply_cursor() { show_cursor(state().shown_cursor()); }

// The web view draws into a window of its own, whose cursor is the one shown over the page.
void WebWindow::show_cursor(std::optional<CursorIcon> icon) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
  if (!target) return;
  GdkDisplay* display = gdk_window_get_display(target);
  // No icon means a hidden pointer, which GDK shows as a blank cursor; a null cursor would instead
  // show the parent window's.
  GdkCursor* cursor = icon ? gdk_cursor_new_from_name(display, cursor_css_names[static_cast<std::size_t>(*icon)])
                           : gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
  gdk_window_set_cursor(target, cursor);
  // The GdkWindow holds its own reference. The cursor can be null when the theme lacks the name.
  if (cursor) g_object_unref(cursor);
}

void WebWindow::center() {
  GdkWindow* gdk = gdk_window();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  // An unrealized window is on no monitor yet, so the primary one is used, then the first in the
  // list; with no monitor the window stays where it is.
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  // The work area leaves out panels and may not start at 0. An 800 by 600 window in a 1920 by 1053
  // area at 0, 27 goes to 560, 253.
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

Status WebWindow::grab_cursor(bool grab) {
  GdkWindow* gdk = gdk_window();
  if (!gdk) return tl::unexpected(std::string(grab_failed));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  if (!seat) return tl::unexpected(std::string(grab_failed));
  if (!grab) {
    gdk_seat_ungrab(seat);
    return {};
  }
  const GdkGrabStatus status =
      gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr);
  if (status != GDK_GRAB_SUCCESS) return tl::unexpected(std::string(grab_failed));
  return {};
}

bool WebWindow::begin_system_move() {
  // Must come before the drag request: it ends the web view's grab and gives the root position
  // that the request needs.
  const auto pointer = release_pointer();
  if (!pointer) return false;
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, pointer->first, pointer->second, user_time());
  return true;
}

void WebWindow::begin_system_resize(ResizeEdge edge) {
  const auto pointer = release_pointer();
  // Unlike a move, a resize that cannot start is not reported to the caller.
  if (!pointer) return;
  gtk_window_begin_resize_drag(window_, gdk_edges[static_cast<std::size_t>(edge)], GDK_BUTTON_PRIMARY, pointer->first,
                               pointer->second, user_time());
}

}  // namespace velmora::platform::gtk
