/*
 * Rounds page values to whole native pixels, and derives the logical size that is kept from that
 * rounded result.
 */
#include "platform/window/pixel_units.hpp"

#include <cmath>

namespace velmora::platform {

int native_pixels(double value, Unit unit, Unit native, double scale) {
  if (unit == native) return static_cast<int>(std::lround(value));
  return static_cast<int>(std::lround(unit == Unit::Physical ? value / scale : value * scale));
}

double logical_pixels(double value, Unit unit, Unit native, double scale) {
  const int pixels = native_pixels(value, unit, native, scale);
  // With device pixels at scale 1.5, logical 101 becomes 152 pixels (151.5 rounded up) and is kept
  // as 101.33.
  return native == Unit::Logical ? pixels : pixels / scale;
}

int device_pixels(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

}  // namespace velmora::platform
