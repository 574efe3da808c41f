#pragma once

#include "platform/window_command.hpp"

namespace velmora::platform {

// A page's size or position value in the pixels a native window is placed and sized in (`native`):
// GTK takes logical pixels, Win32 device pixels. `scale` is device pixels per logical pixel.
int native_pixels(double value, Unit unit, Unit native, double scale);

// A page's size or position value in logical pixels, after the rounding to the native window's pixels,
// so that a size kept this way is the size the native window was given.
double logical_pixels(double value, Unit unit, Unit native, double scale);

// Device pixels from logical ones.
int device_pixels(double logical, double scale);

}  // namespace velmora::platform
