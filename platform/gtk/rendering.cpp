/*
 * Decides whether OpenGL would run in software, from the environment first and then from the names
 * in the device folder. The result is kept in a static local, so later changes to either go
 * unnoticed.
 */
#include "platform/gtk/rendering.hpp"

#include <glib.h>

#include <cstring>

namespace velmora::platform::gtk {

namespace {

constexpr const char* render_node_folder = "/dev/dri";
constexpr const char* render_node_prefix = "renderD";
// Mesa's switch to its software rasterizer.
constexpr const char* force_software = "LIBGL_ALWAYS_SOFTWARE";

bool has_render_node() {
  GDir* folder = g_dir_open(render_node_folder, 0, nullptr);
  if (!folder) return false;
  bool found = false;
  while (const gchar* name = g_dir_read_name(folder)) {
    if (g_str_has_prefix(name, render_node_prefix)) {
      found = true;
      break;
    }
  }
  g_dir_close(folder);
  return found;
}

}  // namespace

bool software_rendering_only() {
  static const bool software = [] {
    const gchar* forced = g_getenv(force_software);
    // Unset, empty or "0" leaves the decision to the folder; "1" settles it here.
    if (forced && *forced && std::strcmp(forced, "0") != 0) return true;
    return !has_render_node();
  }();
  return software;
}

}  // namespace velmora::platform::gtk
