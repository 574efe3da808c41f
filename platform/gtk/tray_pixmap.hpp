#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/startup_context.hpp"

namespace velmora::platform::gtk {

// The pixel data of a StatusNotifierItem icon pixmap: ARGB32 in network byte order, that is the bytes
// alpha, red, green, blue for each pixel, rows top to bottom. The source is straight (not premultiplied)
// RGBA, and so is the result: the item's pixmaps carry unassociated alpha as well. No value when the
// source's byte count does not match its size. Kept free of GLib so that unit tests can check it.
inline std::optional<std::vector<std::uint8_t>> argb32_pixmap(const config::RgbaImage& image) {
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  if (pixels == 0 || image.rgba.size() != pixels * 4) return std::nullopt;
  std::vector<std::uint8_t> argb(image.rgba.size());
  for (std::size_t i = 0; i < argb.size(); i += 4) {
    argb[i] = image.rgba[i + 3];
    argb[i + 1] = image.rgba[i];
    argb[i + 2] = image.rgba[i + 1];
    argb[i + 3] = image.rgba[i + 2];
  }
  return argb;
}

}  // namespace velmora::platform::gtk
