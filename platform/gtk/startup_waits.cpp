#include "platform/gtk/startup_waits.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* bus_variable = "DBUS_SESSION_BUS_ADDRESS";
// An address with no transport: GLib and libdbus refuse it at once, and neither starts a bus for it.
constexpr const char* no_bus_address = "disabled:";
// Where the user's session bus listens when the session does not name it.
constexpr const char* runtime_bus_name = "bus";
constexpr const char* runtime_bus_prefix = "unix:path=";

// The outcome of a private connection to the bus, shared with GLib's callback, which may come after the
// wait has ended.
struct BusAttempt {
  bool done = false;
  bool connected = false;
};

void on_bus_connected(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<BusAttempt>> attempt(static_cast<std::shared_ptr<BusAttempt>*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  (*attempt)->done = true;
  (*attempt)->connected = bus != nullptr;
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  if (error) g_error_free(error);
}

std::string runtime_bus_path() { return std::string(g_get_user_runtime_dir()) + "/" + runtime_bus_name; }

bool runtime_bus_exists() {
  struct stat info {};
  return stat(runtime_bus_path().c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Names the place where the session's bus would listen, so that GLib tries that and fails with its
// plain reason (no such file) rather than start a bus of its own.
void name_runtime_bus() {
  gchar* escaped = g_dbus_address_escape_value(runtime_bus_path().c_str());
  setenv(bus_variable, (std::string(runtime_bus_prefix) + escaped).c_str(), 1);
  g_free(escaped);
}

void disable_session_bus() { setenv(bus_variable, no_bus_address, 1); }

}  // namespace

SessionBus reach_session_bus(std::chrono::milliseconds wait) {
  const char* named = std::getenv(bus_variable);
  if ((!named || !*named) && !runtime_bus_exists()) {
    name_runtime_bus();
    return SessionBus::Absent;
  }
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    g_error_free(error);
    return SessionBus::Absent;
  }
  // A connection of its own, on a context of its own, so that a bus that never answers leaves nothing
  // waiting that GLib's shared connection would later wait on too.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  auto attempt = std::make_shared<BusAttempt>();
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable.get(), &on_bus_connected, new std::shared_ptr<BusAttempt>(attempt));
  g_free(address);
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(wait).count();
  GSource* timeout = g_timeout_source_new(static_cast<guint>(wait.count()));
  g_source_set_callback(timeout, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timeout, context);
  while (!attempt->done && g_get_monotonic_time() < deadline) g_main_context_iteration(context, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
  if (!attempt->done) g_cancellable_cancel(cancellable.get());
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (attempt->connected) return SessionBus::Answers;
  if (attempt->done) return SessionBus::Absent;
  disable_session_bus();
  return SessionBus::Silent;
}

}  // namespace velmora::platform::gtk
