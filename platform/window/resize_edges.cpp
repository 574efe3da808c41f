/*
 * Finds the cursor for a border edge or corner by a linear search of a fixed table.
 */
#include "platform/window/resize_edges.hpp"

namespace velmora::platform {

namespace {

struct EdgeCursor {
  ResizeEdge edge;
  CursorIcon cursor;
};
constexpr EdgeCursor edge_cursors[] = {
    {ResizeEdge::North, CursorIcon::NResize},      {ResizeEdge::South, CursorIcon::SResize},
    {ResizeEdge::East, CursorIcon::EResize},       {ResizeEdge::West, CursorIcon::WResize},
    {ResizeEdge::NorthEast, CursorIcon::NeResize}, {ResizeEdge::NorthWest, CursorIcon::NwResize},
    {ResizeEdge::SouthEast, CursorIcon::SeResize}, {ResizeEdge::SouthWest, CursorIcon::SwResize},
};
// Stops the build when the number of rows and the enum drift apart; it does not notice a
// duplicated edge.
static_assert(std::size(edge_cursors) == resize_edge_count);

}  // namespace

CursorIcon resize_cursor(ResizeEdge edge) {
  for (const auto& entry : edge_cursors) {
    if (entry.edge == edge) return entry.cursor;
  }
  // Reached only for a value with no row; the North cursor stands in.
  return edge_cursors[0].cursor;
}

}  // namespace velmora::platform
