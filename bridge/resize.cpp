#include "bridge/resize.hpp"

namespace velmora::bridge {

std::optional<platform::ResizeEdge> hit_test(const platform::BorderState& state) {
  using platform::ResizeEdge;
  const double band = resize_band * state.scale;
  const bool left = state.cursor_x < band;
  const bool right = state.cursor_x >= state.width - band;
  const bool top = state.cursor_y < band;
  const bool bottom = state.cursor_y >= state.height - band;
  if (top && left) return ResizeEdge::NorthWest;
  if (top && right) return ResizeEdge::NorthEast;
  if (bottom && left) return ResizeEdge::SouthWest;
  if (bottom && right) return ResizeEdge::SouthEast;
  if (left) return ResizeEdge::West;
  if (right) return ResizeEdge::East;
  if (top) return ResizeEdge::North;
  if (bottom) return ResizeEdge::South;
  return std::nullopt;
}

void handle_border_pointer(platform::Window& window, bool left_button_down) {
  const auto state = window.border_state();
  if (!state || state->decorated || !state->resizable || state->maximized) return;
  const auto edge = hit_test(*state);
  if (!edge) return;
  window.set_resize_cursor(*edge);
  if (left_button_down) window.begin_resize_drag(*edge);
}

}  // namespace velmora::bridge
