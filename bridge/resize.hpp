#pragma once

#include <optional>

#include "platform/shell.hpp"

namespace velmora::bridge {

// Width of the resize band inside an undecorated window's edges, in logical pixels.
inline constexpr double resize_band = 5;

// The edge or corner under the cursor, or nothing inside the window's body.
std::optional<platform::ResizeEdge> hit_test(const platform::BorderState& state);

// Handles the transport script's mouse texts: on a border of an undecorated, resizable, unmaximized
// window, sets the resize cursor, and on a left button press starts the window manager's resize drag.
// Main thread.
void handle_border_pointer(platform::Window& window, bool left_button_down);

}  // namespace velmora::bridge
