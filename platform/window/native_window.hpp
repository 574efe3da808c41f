#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/portability.hpp"
#include "platform/shell.hpp"

namespace velmora::platform {

// The native calls a backend's window offers the page commands, which are carried out once for every
// backend (WindowCommands). Each is a single request to the window system; what a command means, the
// state it keeps and the units it converts are not the backend's business. Every call comes on the main
// thread while the window is alive.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // The windowing system the window is on, for the limits of what it lets a program do.
  virtual WindowSystem window_system() const = 0;
  // The pixels the window is placed and sized in: logical ones (GTK) or device pixels (Win32).
  virtual Unit pixel_unit() const = 0;
  // Device pixels per logical pixel on the window's monitor.
  virtual double scale() const = 0;

  // What the window system says of the window, in device pixels.
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  // Whether the window is shown: a minimized or covered window that is not hidden is.
  virtual bool is_shown() const = 0;
  virtual std::string title() const = 0;
  // The monitor the window is on, the primary one and all of them; none when there is none.
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::vector<Monitor> monitors() const = 0;
  // Whether the desktop asks programs for a dark theme.
  virtual bool system_prefers_dark() const = 0;

  virtual void set_title(const std::string& text) = 0;
  // Sizes the client area, in the window's own pixels (pixel_unit).
  virtual void set_client_size(int width, int height) = 0;
  // Moves the window's outer top-left corner, in the window's own pixels.
  virtual void move_to(int x, int y) = 0;
  // Moves the pointer to this point of the client area, in the window's own pixels.
  virtual Status move_pointer(int x, int y) = 0;
  // The size limits in the state have changed: the window is held to them from now on.
  virtual void apply_size_bounds() = 0;
  // A switch has been turned in the state: the window's style, functions or hints follow it.
  virtual Status apply_switch(WindowSwitch which, bool on) = 0;
  // The page's cursor in the state has changed.
  virtual void apply_cursor() = 0;
  // Shows this cursor over the window now; none: no cursor.
  virtual void show_cursor(std::optional<CursorIcon> cursor) = 0;
  // Asks for the user's attention in this way; none: stops asking.
  virtual void request_attention(std::optional<AttentionKind> kind) = 0;
  virtual void set_icon(const Icon& icon) = 0;
  // Centres the window in the work area of its monitor.
  virtual void center() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status close() = 0;
  virtual Status print() = 0;
  // Hands the pointer to the window system's own move loop, as a press on a title bar would; false when
  // there is no pointer to move the window with.
  virtual bool begin_system_move() = 0;
  // Hands the pointer to the window system's own size loop for this edge or corner.
  virtual void begin_system_resize(ResizeEdge edge) = 0;
};

}  // namespace velmora::platform
