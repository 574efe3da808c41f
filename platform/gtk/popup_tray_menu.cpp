#include "platform/gtk/popup_tray_menu.hpp"

namespace velmora::platform::gtk {

PopupTrayMenu::PopupTrayMenu(const TrayMenu& menu, Chosen chosen)
    : chosen_(std::move(chosen)), menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {
  for (const TrayMenuItem& entry : menu.items) {
    GtkWidget* item = nullptr;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      // Labels made without a mnemonic show an underscore in a title as it stands.
      item = entry.checked ? gtk_check_menu_item_new_with_label(entry.title.c_str())
                           : gtk_menu_item_new_with_label(entry.title.c_str());
      if (entry.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
      gtk_widget_set_sensitive(item, entry.enabled);
      entries_.push_back(std::make_unique<Entry>(Entry{this, entry.id, entry.checked}));
      g_signal_connect(item, "activate", G_CALLBACK(&PopupTrayMenu::on_activated), entries_.back().get());
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }
}

PopupTrayMenu::~PopupTrayMenu() {
  // The items' handlers point into this object; the menu goes with it, open or not.
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void PopupTrayMenu::popup(const GdkEvent* trigger) { gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger); }

void PopupTrayMenu::on_activated(GtkMenuItem* item, gpointer data) {
  auto* entry = static_cast<Entry*>(data);
  // A check item's mark is the menu's to set, not the click's: the click toggled it, so it is put back,
  // without a second report.
  if (GTK_IS_CHECK_MENU_ITEM(item) &&
      gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != static_cast<gboolean>(entry->checked)) {
    g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(&PopupTrayMenu::on_activated), data);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry->checked);
    g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(&PopupTrayMenu::on_activated), data);
  }
  entry->menu->chosen_(entry->id);
}

}  // namespace velmora::platform::gtk
