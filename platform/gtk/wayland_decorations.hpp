#pragma once

#include <gtk/gtk.h>

namespace velmora::platform::gtk {

// Main thread, before the window is realized, for a window created without decorations. On Wayland,
// GTK 3 asks the compositor to decorate every window that does not draw its own frame, an undecorated
// one included, and compositors that draw frames (sway and other wlroots compositors, KDE's KWin) then
// put their title bar and border around it. A window with a title bar of its own draws its own frame
// and asks for none; an undecorated window hides that title bar and draws no frame at all, so it stays
// borderless. Should a page switch decorations on later, that title bar (a GTK header bar with a close
// button) shows. Elsewhere this does nothing. Seen with GTK 3.24 under sway 1.7; it can go once GTK asks
// for no frame for an undecorated window by itself.
void keep_undecorated_on_wayland(GtkWindow* window);

}  // namespace velmora::platform::gtk
