#include "platform/gtk/tray.hpp"

#include "platform/gtk/tray_pixmap.hpp"
#include "platform/note.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* bad_icon = "the tray icon's pixel data does not match its size";
constexpr const char* no_bus_note = "no tray icon: the session bus cannot be reached: ";
constexpr const char* bus_closed_note = "the session bus has gone: the tray icon is gone with it";
constexpr const char* no_host_note =
    "no tray host (StatusNotifierWatcher) on the session bus: the tray icon appears when one starts "
    "(GNOME needs the AppIndicator extension)";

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
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    note(std::string(no_bus_note) + take_error(error));
    return nullptr;
  }
  std::unique_ptr<Tray> tray(new Tray(bus));
  auto item = StatusNotifierItem::create(bus, menu, context, std::move(*pixmap), std::move(listener));
  if (!item) return tl::unexpected(item.error());
  tray->item_ = std::move(*item);
  // The shared session connection ends the process when the bus goes away. The windows do not need the
  // bus, so the client stays and only the tray goes with it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  tray->closed_id_ = g_signal_connect(bus, "closed", G_CALLBACK(&Tray::on_bus_closed), tray.get());
  tray->watch_id_ = g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   &Tray::on_watcher_appeared, &Tray::on_watcher_vanished,
                                                   tray.get(), nullptr);
  return tray;
}

Tray::~Tray() {
  if (closed_id_) g_signal_handler_disconnect(bus_.get(), closed_id_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
}

void Tray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  static_cast<Tray*>(self)->item_->register_with(owner);
}

// A host that is missing at start, or goes away later, is noted once: the icon appears by itself when a
// host comes, and a panel restarting should not repeat the note.
void Tray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* tray = static_cast<Tray*>(self);
  if (tray->host_noted_) return;
  tray->host_noted_ = true;
  note(no_host_note);
}

void Tray::on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer) { note(bus_closed_note); }

}  // namespace velmora::platform::gtk
