#include "platform/gtk/session_manager.hpp"

#include <string_view>

namespace velmora::platform::gtk {

namespace {
constexpr const char* manager_name = "org.gnome.SessionManager";
constexpr const char* manager_path = "/org/gnome/SessionManager";
constexpr const char* manager_interface = "org.gnome.SessionManager";
constexpr const char* client_interface = "org.gnome.SessionManager.ClientPrivate";
// The manager is asked once, at start; one that does not answer within this leaves the program
// unregistered, as if there were none.
constexpr int register_wait_ms = 5000;
// At the end the answers go without waiting for replies, and are flushed out within this.
constexpr int goodbye_wait_ms = 1000;
// The variable through which a session manager that started the program names it.
constexpr const char* autostart_variable = "DESKTOP_AUTOSTART_ID";
}  // namespace

SessionManagerClient::SessionManagerClient(GDBusConnection* bus, const std::string& app_id,
                                           std::function<void()> on_end)
    : bus_(GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus)))),
      cancellable_(g_cancellable_new()),
      on_end_(std::move(on_end)),
      app_id_(app_id) {
  // Taken away from the environment, so that no process the program starts registers under it.
  const char* given = g_getenv(autostart_variable);
  startup_id_ = given ? given : "";
  g_unsetenv(autostart_variable);
  // The manager's unique name first: the session's signals are taken from that connection alone,
  // never from another that sends the same names, and heard from before the registration is answered.
  g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetNameOwner", g_variant_new("(s)", manager_name), G_VARIANT_TYPE("(s)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, register_wait_ms, cancellable_.get(),
                         &SessionManagerClient::on_owner, this);
}

SessionManagerClient::~SessionManagerClient() {
  g_cancellable_cancel(cancellable_.get());
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (client_path_.empty()) return;
  if (owes_answer_) respond();
  g_dbus_connection_call(bus_.get(), owner_.c_str(), manager_path, manager_interface, "UnregisterClient",
                         g_variant_new("(o)", client_path_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         goodbye_wait_ms, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

// Without a session manager on the bus (the name has no owner) the program stays unregistered.
void SessionManagerClient::on_owner(GObject* source, GAsyncResult* result, gpointer self) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;
  // Not cancelled: the object is still there.
  auto* client = static_cast<SessionManagerClient*>(self);
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  client->owner_ = owner;
  g_variant_unref(reply);
  client->subscription_ = g_dbus_connection_signal_subscribe(
      client->bus_.get(), client->owner_.c_str(), client_interface, nullptr, nullptr, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &SessionManagerClient::on_signal, client, nullptr);
  g_dbus_connection_call(client->bus_.get(), client->owner_.c_str(), manager_path, manager_interface,
                         "RegisterClient", g_variant_new("(ss)", client->app_id_.c_str(), client->startup_id_.c_str()),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, register_wait_ms,
                         client->cancellable_.get(), &SessionManagerClient::on_registered, client);
}

void SessionManagerClient::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;
  auto* client = static_cast<SessionManagerClient*>(self);
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  client->client_path_ = path;
  g_variant_unref(reply);
}

void SessionManagerClient::on_signal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                     const gchar* name, GVariant*, gpointer self) {
  auto* client = static_cast<SessionManagerClient*>(self);
  // Only what the manager says to this client, once it has been registered.
  if (client->client_path_ != path) return;
  const std::string_view signal(name);
  if (signal == "QueryEndSession") {
    // The program keeps nothing that would make the user want to stay.
    client->respond();
  } else if (signal == "EndSession") {
    client->owes_answer_ = true;
    client->end();
  } else if (signal == "Stop") {
    client->end();
  }
}

void SessionManagerClient::respond() {
  owes_answer_ = false;
  g_dbus_connection_call(bus_.get(), owner_.c_str(), client_path_.c_str(), client_interface, "EndSessionResponse",
                         g_variant_new("(bs)", TRUE, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, goodbye_wait_ms,
                         nullptr, nullptr, nullptr);
}

void SessionManagerClient::end() {
  if (ending_) return;
  ending_ = true;
  on_end_();
}

}  // namespace velmora::platform::gtk
