#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/popup_tray_menu.hpp"
#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The notification-area icon in an XEmbed system tray, the kind of tray that owns the display's
// _NET_SYSTEM_TRAY_S<screen> selection and embeds the icon's own X window. It is GTK 3's status icon,
// which docks into the tray at once, or when one starts, and again when the tray restarts; its right
// button opens the tray menu as a GTK menu. The icon goes from the tray when this object goes. Created,
// used and destroyed on the main thread, on an X11 display only; events are reported there.
class XembedTrayIcon {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  XembedTrayIcon(const TrayMenu& menu, GdkPixbuf* icon, const std::string& title, Listener listener);
  ~XembedTrayIcon();
  XembedTrayIcon(const XembedTrayIcon&) = delete;
  XembedTrayIcon& operator=(const XembedTrayIcon&) = delete;

  // Main thread. Whether the default display is an X11 display, where an XEmbed tray can be.
  static bool possible();
  // Main thread. Whether an XEmbed system tray owns the default display's tray selection now.
  static bool tray_running();

 private:
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);

  Listener listener_;
  PopupTrayMenu menu_;
  GObjectPtr<GtkStatusIcon> icon_;
};

}  // namespace velmora::platform::gtk
