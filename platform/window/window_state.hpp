#pragma once

#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "platform/window_command.hpp"

namespace velmora::platform {

// A window's size limits in logical pixels, so that they hold on a monitor of another scale; none: no
// limit on that side.
struct SizeBounds {
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
};

// What a window keeps of its own for the page commands, whatever the backend: the switches pages turn
// (which the native window follows), its size limits, the cursor pages asked for and the theme its record
// names. Main thread.
struct WindowState {
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  SizeBounds bounds;
  CursorIcon cursor = CursorIcon::Default;
  bool cursor_visible = true;
  // The theme the record asks for; none: the system's.
  std::optional<std::string> theme;

  // The state a window made from `record` starts with.
  static WindowState from_record(const config::WindowConfig& record);
  // The cursor to show over the page: none while pages hide it.
  std::optional<CursorIcon> shown_cursor() const;
  // The theme the record chose; none: the window follows the system's.
  std::optional<Theme> chosen_theme() const;
};

}  // namespace velmora::platform
