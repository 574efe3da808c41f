#pragma once

#include <gtk/gtk.h>

namespace velmora::platform::gtk {

// Main thread, before the window is realized. The work area (the monitor less the panels) of the
// monitor a new window opens on, in logical pixels: the one under the pointer, where GTK centres a
// window, else the primary monitor, else the first. Empty when the display names no monitor.
GdkRectangle opening_work_area(GtkWindow* window);

}  // namespace velmora::platform::gtk
