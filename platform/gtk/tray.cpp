#include "platform/gtk/tray.hpp"

#include "platform/gtk/tray_pixmap.hpp"
#include "platform/note.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* bad_icon = "the tray icon's pixel data does not match its size";

// Each note is a reason and, after a semicolon, where the icon is now.
constexpr const char* no_watcher = "no StatusNotifierWatcher on the session bus";
constexpr const char* no_bus = "the tray icon cannot reach the session bus: ";
constexpr const char* bus_gone = "the session bus has gone";
constexpr const char* in_xembed_tray = "the tray icon is in the XEmbed system tray on the display";
constexpr const char* when_either_starts =
    "no XEmbed system tray on the display either: the tray icon appears when either starts "
    "(GNOME needs the AppIndicator extension)";
constexpr const char* when_xembed_starts =
    "no XEmbed system tray on the display either: the tray icon appears when one starts";
constexpr const char* when_watcher_starts =
    "the tray icon appears when one starts (GNOME needs the AppIndicator extension)";
constexpr const char* no_icon = "there is no tray icon";

std::string take_error(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

tl::expected<std::unique_ptr<Tray>, std::string> Tray::create(const TrayMenu& menu,
                                                               const config::StartupContext& context,
                                                               Listener listener) {
  auto pixmap = argb32_pixmap(context.tray_icon);
  if (!pixmap) return tl::unexpected(std::string(bad_icon));
  const config::RgbaImage& image = context.tray_icon;
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                       static_cast<int>(image.width), static_cast<int>(image.height),
                                                       static_cast<int>(image.width * 4)));
  g_bytes_unref(bytes);
  std::unique_ptr<Tray> tray(new Tray(menu, context, std::move(icon), std::move(listener)));

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    tray->fall_back(no_bus + take_error(error), false);
    return tray;
  }
  tray->bus_ = GObjectPtr<GDBusConnection>(bus);
  auto item = StatusNotifierItem::create(bus, menu, context, std::move(*pixmap), tray->listener_);
  if (!item) return tl::unexpected(item.error());
  tray->item_ = std::move(*item);
  // The shared session connection ends the process when the bus goes away. The windows do not need the
  // bus, so the client stays and the icon moves to where it can still be.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  tray->closed_id_ = g_signal_connect(bus, "closed", G_CALLBACK(&Tray::on_bus_closed), tray.get());
  tray->watch_id_ = g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   &Tray::on_watcher_appeared, &Tray::on_watcher_vanished,
                                                   tray.get(), nullptr);
  return tray;
}

Tray::Tray(const TrayMenu& menu, const config::StartupContext& context, GObjectPtr<GdkPixbuf> icon,
           Listener listener)
    : menu_(menu),
      title_(context.config.tray.title.value_or(context.config.package.product_name)),
      icon_(std::move(icon)),
      listener_(std::move(listener)) {}

Tray::~Tray() {
  if (closed_id_) g_signal_handler_disconnect(bus_.get(), closed_id_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
}

void Tray::fall_back(const std::string& reason, bool watcher_may_come) {
  const bool possible = XembedTrayIcon::possible();
  if (possible && !xembed_) xembed_ = std::make_unique<XembedTrayIcon>(menu_, icon_.get(), title_, listener_);
  const char* where = XembedTrayIcon::tray_running() ? in_xembed_tray
                      : possible                     ? (watcher_may_come ? when_either_starts : when_xembed_starts)
                                                     : (watcher_may_come ? when_watcher_starts : no_icon);
  note_once(reason + "; " + where);
}

// A panel that restarts, taking its tray with it, should not repeat what was said before.
void Tray::note_once(const std::string& line) {
  if (noted_.insert(line).second) note(line);
}

// The XEmbed icon goes before the item is registered, so that the icon is never in two trays.
void Tray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  auto* tray = static_cast<Tray*>(self);
  tray->xembed_.reset();
  tray->item_->register_with(owner);
}

void Tray::on_watcher_vanished(GDBusConnection* bus, const gchar*, gpointer self) {
  // A closed bus, which GLib gives as none, has been dealt with by its own handler, which runs first.
  if (!bus || g_dbus_connection_is_closed(bus)) return;
  static_cast<Tray*>(self)->fall_back(no_watcher, true);
}

void Tray::on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer self) {
  static_cast<Tray*>(self)->fall_back(bus_gone, false);
}

}  // namespace velmora::platform::gtk
