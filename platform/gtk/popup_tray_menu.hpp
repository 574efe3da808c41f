#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The tray menu as a GTK menu of the program's own, for trays that leave the menu to the icon (the
// XEmbed system tray). It holds the same entries as the menu exported on D-Bus and reports the chosen
// item's string id. Created, used and destroyed on the main thread; choices are reported there.
class PopupTrayMenu {
 public:
  using Chosen = std::function<void(const std::string& id)>;

  PopupTrayMenu(const TrayMenu& menu, Chosen chosen);
  ~PopupTrayMenu();
  PopupTrayMenu(const PopupTrayMenu&) = delete;
  PopupTrayMenu& operator=(const PopupTrayMenu&) = delete;

  // Opens the menu at the pointer, for the button event that asked for it.
  void popup(const GdkEvent* trigger);

 private:
  struct Entry {
    PopupTrayMenu* menu;
    std::string id;
    bool checked;
  };
  static void on_activated(GtkMenuItem* item, gpointer entry);

  Chosen chosen_;
  GtkWidget* menu_;
  // One per custom item; the items' signal handlers point at them.
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace velmora::platform::gtk
