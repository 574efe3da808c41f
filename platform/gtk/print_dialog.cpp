// The print dialog of a window, which the page's print command opens.
#include "platform/gtk/web_window.hpp"

namespace velmora::platform::gtk {

// The print dialog runs a loop of its own until the user closes it. It starts from an idle source of
// its own, after the command has been answered: run from the main queue's turn, it would hold every
// other closure of the queue, and so every answer to every page, until it closed. The idle holds the
// window weakly and does nothing once the window has gone.
void WebWindow::print_page() {
  auto* window = new std::weak_ptr<WebWindow>(weak_from_this());
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto self = static_cast<std::weak_ptr<WebWindow>*>(data)->lock();
        if (!self || !self->alive()) return G_SOURCE_REMOVE;
        WebKitPrintOperation* operation = webkit_print_operation_new(self->view_);
        webkit_print_operation_run_dialog(operation, self->window_);
        g_object_unref(operation);
        return G_SOURCE_REMOVE;
      },
      window, [](gpointer data) { delete static_cast<std::weak_ptr<WebWindow>*>(data); });
}

}  // namespace velmora::platform::gtk
