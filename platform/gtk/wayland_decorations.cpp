#include "platform/gtk/wayland_decorations.hpp"

#include <gdk/gdkwayland.h>

namespace velmora::platform::gtk {

void keep_undecorated_on_wayland(GtkWindow* window) {
  if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return;
  GtkWidget* title_bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(title_bar), TRUE);
  // A header bar gives the window its own title when it becomes the title bar; it gets the window's
  // first, and GTK keeps the two alike after that.
  gtk_header_bar_set_title(GTK_HEADER_BAR(title_bar), gtk_window_get_title(window));
  gtk_widget_show(title_bar);
  gtk_window_set_titlebar(window, title_bar);
}

}  // namespace velmora::platform::gtk
