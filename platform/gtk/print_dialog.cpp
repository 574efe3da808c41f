// The print dialog of a window, which the page's print command opens.
#include "platform/gtk/web_window.hpp"

namespace velmora::platform::gtk {

namespace {

// Whether a print dialog is asked for or open, in any window. There is one at a time: a request while
// one is up, from a page that prints again and again or from a second window, is that same dialog.
// Main thread only.
bool print_dialog_wanted = false;

// The page hears that it is about to be printed and that the dialog is over, as in a browser, whichever
// way the dialog was asked for: by the page, by its print command or by the print key.
constexpr const char* before_print = "window.dispatchEvent(new Event('beforeprint'));";
constexpr const char* after_print = "window.dispatchEvent(new Event('afterprint'));";

void tell_page(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// The print dialog runs a loop of its own until the user closes it. It starts from an idle source of
// its own, after the command has been answered: run from the main queue's turn, it would hold every
// other closure of the queue, and so every answer to every page, until it closed. The idle holds the
// window weakly and does nothing once the window has gone. The dialog is over when the idle is.
void WebWindow::print_page() {
  if (print_dialog_wanted) return;
  print_dialog_wanted = true;
  auto* window = new std::weak_ptr<WebWindow>(weak_from_this());
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto self = static_cast<std::weak_ptr<WebWindow>*>(data)->lock();
        if (!self || !self->alive()) return G_SOURCE_REMOVE;
        WebKitPrintOperation* operation = webkit_print_operation_new(self->view_);
        tell_page(self->view_, before_print);
        webkit_print_operation_run_dialog(operation, self->window_);
        if (self->alive()) tell_page(self->view_, after_print);
        g_object_unref(operation);
        return G_SOURCE_REMOVE;
      },
      window, [](gpointer data) {
        delete static_cast<std::weak_ptr<WebWindow>*>(data);
        print_dialog_wanted = false;
      });
}

}  // namespace velmora::platform::gtk
