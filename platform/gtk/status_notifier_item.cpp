#include "platform/gtk/status_notifier_item.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>

#include "base/try.hpp"
#include "platform/note.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_name_prefix = "org.kde.StatusNotifierItem-";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_register = "RegisterStatusNotifierItem";
constexpr const char* bus_name = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";
constexpr const char* bus_interface = "org.freedesktop.DBus";
constexpr guint32 name_flag_do_not_queue = 4;
constexpr guint32 name_reply_primary_owner = 1;
constexpr const char* category = "ApplicationStatus";
constexpr const char* no_themed_icon_note =
    " is not in the icon theme: the tray icon is sent as pixels only";
constexpr const char* status = "Active";

// The item's interface as hosts expect it. The icon changes never, so the change signals are declared
// for hosts that subscribe to them but never emitted.
constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Several shells in one process (real-engine tests) each need an item name of their own.
std::atomic<unsigned> next_item_number{1};

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

GVariant* pixmaps_of(const std::vector<std::uint8_t>& argb, std::uint32_t width, std::uint32_t height) {
  GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap = g_variant_new("(ii@ay)", static_cast<gint32>(width), static_cast<gint32>(height), data);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

// The answer to a registration carries nothing we act on: a watcher that refuses or vanishes meanwhile
// gets the item again when it next appears.
void on_registered(GObject* bus, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)) g_variant_unref(reply);
  if (error) g_error_free(error);
}

std::string take_error(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

tl::expected<std::unique_ptr<StatusNotifierItem>, std::string> StatusNotifierItem::create(
    GDBusConnection* bus, const TrayMenu& menu, const config::StartupContext& context,
    std::vector<std::uint8_t> pixmap, Listener listener) {
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(bus, menu, context, std::move(pixmap), std::move(listener)));
  TRY(item->export_item());
  item->claim_service_name();
  return item;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, const TrayMenu& menu,
                                       const config::StartupContext& context, std::vector<std::uint8_t> pixmap,
                                       Listener listener)
    : bus_(GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus)))),
      id_(context.config.identifier),
      title_(context.config.tray.title.value_or(context.config.package.product_name)),
      pixmap_(std::move(pixmap)),
      icon_width_(context.tray_icon.width),
      icon_height_(context.tray_icon.height),
      listener_(std::move(listener)),
      menu_(menu, [this](const std::string& id) {
        TrayEvent event;
        event.kind = TrayEventKind::MenuItem;
        event.id = id;
        listener_(event);
      }) {}

StatusNotifierItem::~StatusNotifierItem() {
  if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  if (owns_service_name_) {
    g_dbus_connection_call(bus_.get(), bus_name, bus_path, bus_interface, "ReleaseName",
                           g_variant_new("(s)", service_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
  }
}

tl::expected<void, std::string> StatusNotifierItem::export_item() {
  static const GDBusInterfaceVTable vtable{&StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, &error);
  if (!node) return tl::unexpected("invalid tray item interface: " + take_error(error));
  object_id_ = g_dbus_connection_register_object(bus_.get(), item_path, node->interfaces[0], &vtable, this, nullptr,
                                                 &error);
  g_dbus_node_info_unref(node);
  if (!object_id_) return tl::unexpected("cannot export the tray icon: " + take_error(error));
  return {};
}

// The item's well-known name follows the naming hosts expect, so that a watcher given the name finds
// the item at its standard path. Should the name be taken, the connection's own name serves as well.
void StatusNotifierItem::claim_service_name() {
  const std::string name = item_name_prefix + std::to_string(getpid()) + "-" + std::to_string(next_item_number++);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus_.get(), bus_name, bus_path, bus_interface, "RequestName",
                                                g_variant_new("(su)", name.c_str(), name_flag_do_not_queue),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  }
  if (error) g_error_free(error);
  owns_service_name_ = result == name_reply_primary_owner;
  service_name_ = owns_service_name_ ? name : g_dbus_connection_get_unique_name(bus_.get());
}

void StatusNotifierItem::register_with(const gchar* owner) {
  g_dbus_connection_call(bus_.get(), owner, watcher_path, watcher_interface, watcher_register,
                         g_variant_new("(s)", service_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         nullptr, &on_registered, nullptr);
}

// Hosts draw a themed icon at the size and scale their panel wants; the pixmap is what they fall back
// to, and all there is when the program runs uninstalled. Loading the icon theme takes tens of
// milliseconds, so it waits until a host first asks, rather than hold up the windows at start.
const std::string& StatusNotifierItem::icon_name() {
  if (!icon_name_) {
    icon_name_ = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), id_.c_str()) ? id_ : std::string();
    if (icon_name_->empty()) note(id_ + no_themed_icon_note);
  }
  return *icon_name_;
}

void StatusNotifierItem::report(TrayEventKind kind, GVariant* parameters) {
  TrayEvent event;
  event.kind = kind;
  g_variant_get(parameters, "(ii)", &event.x, &event.y);
  listener_(event);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<StatusNotifierItem*>(self);
  // The caller is answered first: the listener may end the process, and a host should not wait on it.
  GVariant* kept = g_variant_ref(parameters);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  const std::string_view name = method;
  // Activate is the primary (left) click. ContextMenu is the secondary click of a host that leaves the
  // menu to the item; hosts that read the Menu property show it themselves. SecondaryActivate is the
  // middle button and Scroll the wheel, neither of which is a tray event here.
  if (name == "Activate") {
    tray->report(TrayEventKind::LeftClick, kept);
  } else if (name == "ContextMenu") {
    tray->report(TrayEventKind::RightClick, kept);
  }
  g_variant_unref(kept);
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                GError**, gpointer self) {
  auto* tray = static_cast<StatusNotifierItem*>(self);
  const std::string_view name = property;
  if (name == "Category") return g_variant_new_string(category);
  if (name == "Id") return g_variant_new_string(tray->id_.c_str());
  if (name == "Title") return g_variant_new_string(tray->title_.c_str());
  if (name == "Status") return g_variant_new_string(status);
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "Menu") return g_variant_new_object_path(DbusTrayMenu::object_path);
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "IconName") return g_variant_new_string(tray->icon_name().c_str());
  if (name == "IconPixmap") return pixmaps_of(tray->pixmap_, tray->icon_width_, tray->icon_height_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), "", "");
  // IconThemePath, OverlayIconName, AttentionIconName, AttentionMovieName: the icon comes from the
  // desktop's own theme, and there is no overlay, attention icon or movie.
  return g_variant_new_string("");
}

}  // namespace velmora::platform::gtk
