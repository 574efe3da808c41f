#include "platform/gtk/xembed_tray_icon.hpp"

#include <string>

#include "platform/gtk/x11_headers.hpp"

namespace velmora::platform::gtk {

namespace {

// The selection an XEmbed system tray owns, followed by the screen's number.
constexpr const char* tray_selection_prefix = "_NET_SYSTEM_TRAY_S";
constexpr guint primary_button = 1;
constexpr guint secondary_button = 3;

TrayEvent click_at(TrayEventKind kind, const GdkEventButton* event) {
  TrayEvent click;
  click.kind = kind;
  click.x = static_cast<int>(event->x_root);
  click.y = static_cast<int>(event->y_root);
  return click;
}

}  // namespace

// GtkStatusIcon has been deprecated since GTK 3.14 in favour of StatusNotifierItems, which these trays
// do not host; GTK 3 keeps it working, and nothing else embeds an icon in them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

XembedTrayIcon::XembedTrayIcon(const TrayMenu& menu, GdkPixbuf* icon, const std::string& title,
                               Listener listener)
    : listener_(std::move(listener)),
      menu_(menu, [this](const std::string& id) {
        TrayEvent event;
        event.kind = TrayEventKind::MenuItem;
        event.id = id;
        listener_(event);
      }),
      icon_(gtk_status_icon_new()) {
  // No name is set: GTK sets it by taking the icon's window down and making a new one, which a tray
  // that is embedding the first (tint2) fails on. The window carries the program's class as it is.
  gtk_status_icon_set_title(icon_.get(), title.c_str());
  // The icon's own clicks stand in for GtkStatusIcon's activate and popup-menu, which come on the press:
  // the tray's left and right clicks are the button's release.
  g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(&XembedTrayIcon::on_button_release), this);
  gtk_status_icon_set_from_pixbuf(icon_.get(), icon);
}

XembedTrayIcon::~XembedTrayIcon() {
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  // Unreferencing alone leaves the icon in the tray while anything else holds the object.
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  icon_ = GObjectPtr<GtkStatusIcon>();
  // The icon's window is gone from the X server before anything that follows, such as the icon showing
  // in another tray, so that it is never in two at once.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

gboolean XembedTrayIcon::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* icon = static_cast<XembedTrayIcon*>(self);
  if (event->button == primary_button) {
    icon->listener_(click_at(TrayEventKind::LeftClick, event));
    return TRUE;
  }
  if (event->button == secondary_button) {
    icon->menu_.popup(reinterpret_cast<const GdkEvent*>(event));
    icon->listener_(click_at(TrayEventKind::RightClick, event));
    return TRUE;
  }
  return FALSE;
}

G_GNUC_END_IGNORE_DEPRECATIONS

bool XembedTrayIcon::possible() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

bool XembedTrayIcon::tray_running() {
  if (!possible()) return false;
  GdkDisplay* display = gdk_display_get_default();
  ::Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = tray_selection_prefix + std::to_string(XDefaultScreen(xdisplay));
  return XGetSelectionOwner(xdisplay, gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
}

}  // namespace velmora::platform::gtk
