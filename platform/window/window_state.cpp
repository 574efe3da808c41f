/*
 * Builds a window's starting state from its config record, and works out from the state which
 * cursor and theme apply.
 */
#include "platform/window/window_state.hpp"

namespace velmora::platform {

namespace {
constexpr const char* dark_theme = "Dark";
}  // namespace

WindowState WindowState::from_record(const config::WindowConfig& record) {
  // The record supplies no cursor here, so both cursor fields keep their defaults: the default
  // cursor, visible.
  WindowState state;
  state.decorated = record.decorations;
  state.resizable = record.resizable;
  state.maximizable = record.maximizable;
  state.minimizable = record.minimizable;
  state.closable = record.closable;
  state.always_on_top = record.always_on_top;
  state.skip_taskbar = record.skip_taskbar;
  state.bounds = {record.min_width, record.min_height, record.max_width, record.max_height};
  state.theme = record.theme;
  return state;
}

std::optional<CursorIcon> WindowState::shown_cursor() const {
  if (!cursor_visible) return std::nullopt;
  return cursor;
}

std::optional<Theme> WindowState::chosen_theme() const {
  if (!theme) return std::nullopt;
  // The match is exact: "Dark" gives the dark theme, and any other text, "dark" included, gives
  // the light one.
  return *theme == dark_theme ? Theme::Dark : Theme::Light;
}

}  // namespace velmora::platform
