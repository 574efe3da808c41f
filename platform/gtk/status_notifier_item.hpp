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

// The notification-area icon as a StatusNotifierItem on the session bus, with its menu beside it. The
// item is exported when it is created; a host shows it once it is registered with the
// StatusNotifierWatcher, which the tray does each time a watcher appears. The item goes with the bus
// connection when the process ends. Created, used and destroyed on the main thread; events are
// reported there, from inside the loop.
class StatusNotifierItem {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  // Main thread. `pixmap` is the tray icon as argb32_pixmap gives it. Fails when the item cannot be
  // exported on the bus.
  static tl::expected<std::unique_ptr<StatusNotifierItem>, std::string> create(
      GDBusConnection* bus, const TrayMenu& menu, const config::StartupContext& context,
      std::vector<std::uint8_t> pixmap, Listener listener);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Main thread. Asks the watcher that owns the watcher's name as `owner` to show the item.
  void register_with(const gchar* owner);

 private:
  StatusNotifierItem(GDBusConnection* bus, const TrayMenu& menu, const config::StartupContext& context,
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
  guint object_id_ = 0;
};

}  // namespace velmora::platform::gtk
