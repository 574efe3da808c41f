// Page commands carried out on the GTK window.
#include <cmath>
#include <variant>

#include "base/overloaded.hpp"
#include "base/try.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/web_window.hpp"
#include "platform/portability.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* grab_failed = "the pointer could not be grabbed";
constexpr const char* no_pointer = "there is no pointer to drag the window with";
constexpr const char* no_pointer_to_move = "there is no pointer to move";
constexpr const char* not_an_operation = "not an operation of the window";

// CSS cursor names, in the order of CursorIcon.
constexpr const char* cursor_css_names[] = {
    "default", "crosshair", "pointer", "default", "move", "text", "wait", "help", "progress", "not-allowed",
    "context-menu", "cell", "vertical-text", "alias", "copy", "no-drop", "grab", "grabbing", "all-scroll",
    "zoom-in", "zoom-out", "e-resize", "n-resize", "ne-resize", "nw-resize", "s-resize", "se-resize",
    "sw-resize", "w-resize", "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "col-resize", "row-resize",
};
static_assert(std::size(cursor_css_names) == static_cast<std::size_t>(CursorIcon::RowResize) + 1);

PhysicalSize physical_size(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(std::max(width, 0) * scale), static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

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

// Logical pixels from a page's size or position value.
int logical(double value, Unit unit, int scale) {
  return static_cast<int>(std::lround(unit == Unit::Physical ? value / scale : value));
}

}  // namespace

int WebWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

tl::expected<WindowValue, std::string> WebWindow::perform(const WindowCommand& command) {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  if (auto limit = portability_limit(window_system(), command)) return tl::unexpected(std::string(*limit));
  if (const auto* question = std::get_if<WindowQuery>(&command)) return query(*question);
  TRY(apply(command));
  return std::monostate{};
}

tl::expected<WindowValue, std::string> WebWindow::query(WindowQuery question) const {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int factor = scale();
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  switch (question) {
    case WindowQuery::ScaleFactor:
      return static_cast<double>(factor);
    case WindowQuery::InnerPosition: {
      int x = 0;
      int y = 0;
      if (gdk) gdk_window_get_origin(gdk, &x, &y);
      return PhysicalPosition{x * factor, y * factor};
    }
    case WindowQuery::OuterPosition: {
      GdkRectangle frame{};
      if (gdk) gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalPosition{frame.x * factor, frame.y * factor};
    }
    case WindowQuery::InnerSize: {
      int width = 0;
      int height = 0;
      gtk_window_get_size(window_, &width, &height);
      return physical_size(width, height, factor);
    }
    case WindowQuery::OuterSize: {
      int width = 0;
      int height = 0;
      gtk_window_get_size(window_, &width, &height);
      if (gdk && gtk_widget_get_mapped(widget)) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
      }
      return physical_size(width, height, factor);
    }
    case WindowQuery::IsFullscreen:
      return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    case WindowQuery::IsMinimized:
      return minimized();
    case WindowQuery::IsMaximized:
      return gtk_window_is_maximized(window_) != FALSE;
    case WindowQuery::IsFocused:
      return gtk_window_is_active(window_) != FALSE;
    case WindowQuery::IsDecorated:
      return gtk_window_get_decorated(window_) != FALSE;
    case WindowQuery::IsResizable:
      return gtk_window_get_resizable(window_) != FALSE;
    case WindowQuery::IsMaximizable:
      return maximizable_;
    case WindowQuery::IsMinimizable:
      return minimizable_;
    case WindowQuery::IsClosable:
      return gtk_window_get_deletable(window_) != FALSE;
    case WindowQuery::IsVisible:
      return gtk_widget_get_visible(widget) != FALSE;
    case WindowQuery::Title: {
      const char* title = gtk_window_get_title(window_);
      return std::string(title ? title : "");
    }
    case WindowQuery::CurrentMonitor: {
      GdkDisplay* display = gtk_widget_get_display(widget);
      GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
      return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
    }
    case WindowQuery::PrimaryMonitor: {
      GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(widget));
      return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
    }
    case WindowQuery::AvailableMonitors: {
      GdkDisplay* display = gtk_widget_get_display(widget);
      std::vector<Monitor> monitors;
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        monitors.push_back(monitor_of(gdk_display_get_monitor(display, i)));
      }
      return monitors;
    }
    case WindowQuery::Theme: {
      if (record_.theme) return *record_.theme == "Dark" ? Theme::Dark : Theme::Light;
      return GtkShell::system_prefers_dark() ? Theme::Dark : Theme::Light;
    }
  }
  return tl::unexpected(std::string(not_an_operation));
}

Status WebWindow::apply(const WindowCommand& change) {
  const int factor = scale();
  return std::visit(
      base::Overloaded{
          [](WindowQuery) -> Status { return tl::unexpected(std::string(not_an_operation)); },
          [this](WindowAction action) { return act(action); },
          [this](const SetSwitch& setting) { return turn(setting.which, setting.on); },
          [this](const SetTitle& title) -> Status {
            gtk_window_set_title(window_, title.text.c_str());
            return {};
          },
          [this, factor](const SetSize& resize) -> Status {
            const auto& size = resize.size;
            gtk_window_resize(window_, std::max(1, logical(size.width, size.unit, factor)),
                              std::max(1, logical(size.height, size.unit, factor)));
            return {};
          },
          [this, factor](const SetSizeBound& bound) -> Status {
            std::optional<double> width;
            std::optional<double> height;
            if (bound.size) {
              width = logical(bound.size->width, bound.size->unit, factor);
              height = logical(bound.size->height, bound.size->unit, factor);
            }
            (bound.which == SizeBound::Min ? min_width_ : max_width_) = width;
            (bound.which == SizeBound::Min ? min_height_ : max_height_) = height;
            apply_size_hints();
            return {};
          },
          [this, factor](const SetPosition& move) -> Status {
            if (move.what == Moved::Pointer) return warp_cursor(move.position);
            const auto& position = move.position;
            gtk_window_move(window_, logical(position.x, position.unit, factor),
                            logical(position.y, position.unit, factor));
            return {};
          },
          [this](const RequestAttention& attention) -> Status {
            // X11 has one kind of attention request, the urgency hint; none withdraws it.
            gtk_window_set_urgency_hint(window_, attention.kind.has_value());
            return {};
          },
          [this](const SetIcon& change) -> Status {
            const Icon& icon = change.icon;
            GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
            GdkPixbuf* pixbuf =
                gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                          static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
            g_bytes_unref(bytes);
            gtk_window_set_icon(window_, pixbuf);
            g_object_unref(pixbuf);
            return {};
          },
          [this](const SetCursorIcon& change) -> Status {
            cursor_ = change.cursor;
            apply_cursor();
            return {};
          },
      },
      change);
}

Status WebWindow::act(WindowAction action) {
  switch (action) {
    case WindowAction::Center:
      center_on_monitor();
      return {};
    case WindowAction::Maximize:
      gtk_window_maximize(window_);
      return {};
    case WindowAction::Unmaximize:
      gtk_window_unmaximize(window_);
      return {};
    case WindowAction::Minimize:
      gtk_window_iconify(window_);
      return {};
    case WindowAction::Unminimize:
      gtk_window_deiconify(window_);
      // The window manager confirms later; until then a focus request must not take the window for
      // minimized and do nothing.
      minimized_ = false;
      return {};
    case WindowAction::Show:
      return show();
    case WindowAction::Hide:
      return hide();
    case WindowAction::Close:
      return close();
    case WindowAction::SetFocus:
      return set_focus();
    case WindowAction::StartDragging:
      if (!begin_move_drag()) return tl::unexpected(std::string(no_pointer));
      return {};
    case WindowAction::Print:
      print_page();
      return {};
    case WindowAction::ToggleMaximize:
    case WindowAction::ToggleMaximizeIfResizable:
      // The toggles are composed by the caller from the window's own operations.
      break;
  }
  return tl::unexpected(std::string(not_an_operation));
}

Status WebWindow::turn(WindowSwitch which, bool on) {
  switch (which) {
    case WindowSwitch::Resizable:
      gtk_window_set_resizable(window_, on);
      return {};
    case WindowSwitch::Maximizable:
      maximizable_ = on;
      apply_functions();
      return {};
    case WindowSwitch::Minimizable:
      minimizable_ = on;
      apply_functions();
      return {};
    case WindowSwitch::Closable:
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
      cursor_visible_ = on;
      apply_cursor();
      return {};
    case WindowSwitch::IgnoreCursorEvents:
      if (on) {
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nothing);
        cairo_region_destroy(nothing);
      } else {
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
      }
      return {};
  }
  return tl::unexpected(std::string(not_an_operation));
}

void WebWindow::apply_size_hints() {
  GdkGeometry geometry{};
  int hints = 0;
  if (min_width_ || min_height_) {
    geometry.min_width = static_cast<int>(min_width_.value_or(0));
    geometry.min_height = static_cast<int>(min_height_.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (max_width_ || max_height_) {
    geometry.max_width = static_cast<int>(max_width_.value_or(G_MAXSHORT));
    geometry.max_height = static_cast<int>(max_height_.value_or(G_MAXSHORT));
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// The window manager's own maximize, minimize and close functions follow the window's switches.
void WebWindow::apply_functions() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return;
  int disabled = 0;
  if (!maximizable_) disabled |= GDK_FUNC_MAXIMIZE;
  if (!minimizable_) disabled |= GDK_FUNC_MINIMIZE;
  if (!gtk_window_get_deletable(window_)) disabled |= GDK_FUNC_CLOSE;
  // With GDK_FUNC_ALL set, the other bits name the functions to take away.
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GDK_FUNC_ALL | disabled));
}

void WebWindow::apply_cursor() {
  set_view_cursor(cursor_visible_ ? cursor_css_names[static_cast<int>(cursor_)] : nullptr);
}

void WebWindow::center_on_monitor() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

Status WebWindow::grab_cursor(bool grab) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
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

Status WebWindow::warp_cursor(const PositionArgument& position) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return tl::unexpected(std::string(window_gone));
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gdk, &origin_x, &origin_y);
  const int factor = scale();
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return tl::unexpected(std::string(no_pointer_to_move));
  gdk_device_warp(pointer, gdk_window_get_screen(gdk), origin_x + logical(position.x, position.unit, factor),
                  origin_y + logical(position.y, position.unit, factor));
  return {};
}

bool WebWindow::begin_move_drag() {
  const auto pointer = release_pointer();
  if (!pointer) return false;
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, pointer->first, pointer->second, user_time());
  return true;
}

}  // namespace velmora::platform::gtk
