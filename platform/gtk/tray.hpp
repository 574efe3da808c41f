#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "config/startup_context.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/status_notifier_item.hpp"
#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The notification-area icon. It registers its StatusNotifierItem with the StatusNotifierWatcher
// whenever one is on the bus, at start or later, and again after the watcher comes back. Created, used
// and destroyed on the main thread; events are reported there, from inside the loop.
class Tray {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  // Main thread, before the windows are created. Without a session bus there is no tray: that is noted
  // on standard error and the result holds no tray. Fails only when the item cannot be exported on the
  // bus; a missing watcher is no failure.
  static tl::expected<std::unique_ptr<Tray>, std::string> create(const TrayMenu& menu,
                                                                 const config::StartupContext& context,
                                                                 Listener listener);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  explicit Tray(GDBusConnection* bus) : bus_(bus) {}
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_bus_closed(GDBusConnection*, gboolean remote_peer_vanished, GError* error, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::unique_ptr<StatusNotifierItem> item_;
  bool host_noted_ = false;
  guint watch_id_ = 0;
  gulong closed_id_ = 0;
};

}  // namespace velmora::platform::gtk
