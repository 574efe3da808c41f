#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmora::platform::gtk {

// The program as a client of the desktop session's manager, where the session has one on the session
// bus under org.gnome.SessionManager (GNOME, and the desktops whose session managers speak its
// protocol: Cinnamon, MATE, Budgie). At the end of the session the manager asks each client whether it
// may end (the answer is always yes), then tells it to end: `on_end` runs then, on the main loop, and
// the answer that the program has ended goes only when this object does, after the windows and the
// engine's storage, so that the manager does not end the processes before. Without a session manager
// nothing happens. Main thread.
class SessionManagerClient {
 public:
  SessionManagerClient(GDBusConnection* bus, const std::string& app_id, std::function<void()> on_end);
  ~SessionManagerClient();
  SessionManagerClient(const SessionManagerClient&) = delete;
  SessionManagerClient& operator=(const SessionManagerClient&) = delete;

 private:
  static void on_owner(GObject* source, GAsyncResult* result, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* name, GVariant* parameters, gpointer self);
  void respond();
  void end();

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;
  std::function<void()> on_end_;
  std::string app_id_;
  std::string startup_id_;
  // The manager's unique name on the bus, and the path it gave this client.
  std::string owner_;
  std::string client_path_;
  guint subscription_ = 0;
  bool ending_ = false;
  bool owes_answer_ = false;
};

}  // namespace velmora::platform::gtk
