#include "platform/gtk/opening_work_area.hpp"

namespace velmora::platform::gtk {

GdkRectangle opening_work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // A Wayland compositor tells a client nothing of the pointer until it enters one of its windows.
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
    int x = -1;
    int y = -1;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (x >= 0 && y >= 0) monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace velmora::platform::gtk
