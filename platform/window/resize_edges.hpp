#pragma once

#include <cstddef>

#include "platform/shell.hpp"

namespace velmora::platform {

// How many edges and corners a border drag may resize: the values of ResizeEdge, in order, so that a
// backend can keep its own codes for them in an array.
inline constexpr std::size_t resize_edge_count = static_cast<std::size_t>(ResizeEdge::SouthWest) + 1;

// The cursor shown over an edge or corner of a window's border, where a drag resizes the window.
CursorIcon resize_cursor(ResizeEdge edge);

}  // namespace velmora::platform
