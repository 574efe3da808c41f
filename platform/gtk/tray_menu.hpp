#pragma once

#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The tray menu, exported on the session bus with libdbusmenu at `object_path`. Each custom item
// carries its string id in the `id_property` item property, which is also what a click reports.
// Created and destroyed on the main thread; clicks are reported there, from inside the loop.
class DbusTrayMenu {
 public:
  using Chosen = std::function<void(const std::string& id)>;

  static constexpr const char* object_path = "/MenuBar";
  static constexpr const char* id_property = "x-velmora-id";

  DbusTrayMenu(const TrayMenu& menu, Chosen chosen);
  ~DbusTrayMenu();
  DbusTrayMenu(const DbusTrayMenu&) = delete;
  DbusTrayMenu& operator=(const DbusTrayMenu&) = delete;

 private:
  static void on_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  Chosen chosen_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::vector<GObjectPtr<DbusmenuMenuitem>> items_;
  GObjectPtr<DbusmenuServer> server_;
};

}  // namespace velmora::platform::gtk
