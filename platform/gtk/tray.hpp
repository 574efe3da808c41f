#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <tl/expected.hpp>

#include "config/startup_context.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/status_notifier_item.hpp"
#include "platform/gtk/xembed_tray_icon.hpp"
#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The notification-area icon, in one tray at a time. Where a StatusNotifierWatcher is on the session
// bus, the icon is a StatusNotifierItem registered with it; where none is (or no session bus) and the
// display is X11, the icon is in the XEmbed system tray instead, or goes there when one starts. The
// watcher's name is watched: the icon moves to a watcher that appears and back when it goes. What the
// desktop lacks, and where the icon is then, is noted on standard error, each line once. Created, used
// and destroyed on the main thread; events are reported there, from inside the loop.
class Tray {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  // Main thread, after the display has been opened and before the windows are created. Fails only when
  // the tray icon's pixels do not match its size or the item cannot be exported on the bus; a missing
  // bus, watcher or tray is no failure.
  static tl::expected<std::unique_ptr<Tray>, std::string> create(const TrayMenu& menu,
                                                                 const config::StartupContext& context,
                                                                 Listener listener);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  Tray(const TrayMenu& menu, const config::StartupContext& context, GObjectPtr<GdkPixbuf> icon, Listener listener);
  // Main thread: the icon goes into the XEmbed tray where the display can have one, for `reason`, which
  // is noted with where the icon is now. `watcher_may_come` tells whether a watcher can still appear.
  void fall_back(const std::string& reason, bool watcher_may_come);
  void note_once(const std::string& line);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_bus_closed(GDBusConnection*, gboolean remote_peer_vanished, GError* error, gpointer self);

  const TrayMenu menu_;
  const std::string title_;
  GObjectPtr<GdkPixbuf> icon_;
  Listener listener_;
  GObjectPtr<GDBusConnection> bus_;
  std::unique_ptr<StatusNotifierItem> item_;
  // Only while no watcher is on the bus, so that the icon is never in two trays at once.
  std::unique_ptr<XembedTrayIcon> xembed_;
  std::set<std::string> noted_;
  guint watch_id_ = 0;
  gulong closed_id_ = 0;
};

}  // namespace velmora::platform::gtk
