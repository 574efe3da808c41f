#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "config/startup_context.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/tray_menu.hpp"
#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The notification-area icon: a StatusNotifierItem on the session bus, with its menu beside it. It
// registers with the StatusNotifierWatcher whenever one is on the bus, at start or later, and again
// after the watcher comes back. The icon goes with the bus connection when the process ends.
// Created, used and destroyed on the main thread; events are reported there, from inside the loop.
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
  Tray(GDBusConnection* bus, const TrayMenu& menu, const config::StartupContext& context,
       std::vector<std::uint8_t> pixmap, Listener listener);
  tl::expected<void, std::string> export_item();
  void claim_service_name();
  void report(TrayEventKind kind, GVariant* parameters);
  // Main thread. The item's themed icon name, or empty when only the pixmap shows it.
  const std::string& icon_name();

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_bus_closed(GDBusConnection*, gboolean remote_peer_vanished, GError* error, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::string id_;
  std::string title_;
  // Looked up on first use; empty when the icon theme lacks the program's icon.
  std::optional<std::string> icon_name_;
  std::vector<std::uint8_t> pixmap_;
  std::uint32_t icon_width_;
  std::uint32_t icon_height_;
  Listener listener_;
  DbusTrayMenu menu_;
  std::string service_name_;
  bool owns_service_name_ = false;
  bool host_noted_ = false;
  guint object_id_ = 0;
  guint watch_id_ = 0;
  gulong closed_id_ = 0;
};

}  // namespace velmora::platform::gtk
