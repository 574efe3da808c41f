#include "platform/gtk/tray_menu.hpp"

namespace velmora::platform::gtk {

namespace {

constexpr const char* separator_type = "separator";
constexpr const char* checkmark_toggle = "checkmark";

// Menu hosts read an underscore in a label as the mark of a mnemonic; doubling it shows the title as
// it stands.
std::string label_without_mnemonics(const std::string& title) {
  std::string label;
  label.reserve(title.size());
  for (char c : title) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

}  // namespace

DbusTrayMenu::DbusTrayMenu(const TrayMenu& menu, Chosen chosen)
    : chosen_(std::move(chosen)), root_(dbusmenu_menuitem_new()) {
  for (const TrayMenuItem& entry : menu.items) {
    GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
    if (entry.separator) {
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, separator_type);
    } else {
      dbusmenu_menuitem_property_set(item.get(), id_property, entry.id.c_str());
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                     label_without_mnemonics(entry.title).c_str());
      dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
      if (entry.checked) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, checkmark_toggle);
        dbusmenu_menuitem_property_set_int(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED);
      }
      g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&DbusTrayMenu::on_activated),
                       this);
    }
    dbusmenu_menuitem_child_append(root_.get(), item.get());
    items_.push_back(std::move(item));
  }
  server_ = GObjectPtr<DbusmenuServer>(dbusmenu_server_new(object_path));
  dbusmenu_server_set_root(server_.get(), root_.get());
}

DbusTrayMenu::~DbusTrayMenu() {
  // The server and the items may outlive this object by references of their own; no click may reach
  // it once it is gone.
  for (const auto& item : items_) g_signal_handlers_disconnect_by_data(item.get(), this);
}

void DbusTrayMenu::on_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  // A host may send a click for any item id, a disabled one or a separator included.
  const gchar* id = dbusmenu_menuitem_property_get(item, id_property);
  if (!id || !dbusmenu_menuitem_property_get_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED)) return;
  static_cast<DbusTrayMenu*>(self)->chosen_(id);
}

}  // namespace velmora::platform::gtk
