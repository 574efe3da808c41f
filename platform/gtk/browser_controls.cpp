#include "platform/gtk/browser_controls.hpp"

namespace velmora::platform::gtk {

GtkWidget* BrowserControls::attach(WebKitWebView* view, std::function<void()> print) {
  auto* controls = new BrowserControls(view, std::move(print));
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), controls->find_bar_.widget());
  // Held by the view, whose signals call them until it is finalized, which may be after its window has
  // gone: a print operation, for one, keeps a reference to it.
  g_object_set_data_full(G_OBJECT(view), "velmora-browser-controls", controls,
                         [](gpointer controls) { delete static_cast<BrowserControls*>(controls); });
  gtk_widget_show(overlay);
  return overlay;
}

BrowserControls::BrowserControls(WebKitWebView* view, std::function<void()> print)
    : view_(view),
      print_(std::move(print)),
      find_bar_(view, [this](const GdkEventKey& key) {
        const auto action = browser_key_action(key, KeyScope::FindBar);
        return action && act(*action);
      }),
      zoom_(view) {
  // After the web view's own handler, which hands each key to the page first and lets it go on only when
  // the page did not take it (no preventDefault, no editing): a page that handles a key keeps it.
  g_signal_connect_after(view_, "key-press-event", G_CALLBACK(&BrowserControls::on_key), this);
  // Ahead of it for the few keys whose default action in WebKit would otherwise always take them.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(&BrowserControls::on_key_ahead), this);
  // Ahead of the web view's handlers, which would give the back and forward buttons to the page as a
  // press of no known button, which WebKit reports as the main button, and so follow a link.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&BrowserControls::on_button), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(&BrowserControls::on_button), this);
  g_signal_connect(view_, "print", G_CALLBACK(&BrowserControls::on_print), this);
}

bool BrowserControls::act(BrowserAction action) {
  switch (action) {
    case BrowserAction::Reload:
      webkit_web_view_reload(view_);
      return true;
    case BrowserAction::ReloadBypassingCache:
      webkit_web_view_reload_bypass_cache(view_);
      return true;
    case BrowserAction::Find:
      find_bar_.open();
      return true;
    case BrowserAction::FindNext:
      find_bar_.next();
      return true;
    case BrowserAction::FindPrevious:
      find_bar_.previous();
      return true;
    case BrowserAction::CloseFind:
      if (!find_bar_.is_open()) return false;
      find_bar_.close();
      return true;
    case BrowserAction::Print:
      print_();
      return true;
    case BrowserAction::ZoomIn:
      zoom_.in();
      return true;
    case BrowserAction::ZoomOut:
      zoom_.out();
      return true;
    case BrowserAction::ZoomReset:
      zoom_.reset();
      return true;
    case BrowserAction::Back:
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      return true;
    case BrowserAction::Forward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      return true;
  }
  return false;
}

gboolean BrowserControls::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  const auto action = browser_key_action(*event, KeyScope::Window);
  return action && static_cast<BrowserControls*>(self)->act(*action) ? TRUE : FALSE;
}

gboolean BrowserControls::on_key_ahead(GtkWidget*, GdkEventKey* event, gpointer self) {
  const auto action = browser_key_action(*event, KeyScope::AheadOfPage);
  return action && static_cast<BrowserControls*>(self)->act(*action) ? TRUE : FALSE;
}

gboolean BrowserControls::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  const auto action = browser_button_action(event->button);
  if (!action) return FALSE;
  // The press acts; its release and the press X11 reports for a double click are held back from the page.
  if (event->type == GDK_BUTTON_PRESS) static_cast<BrowserControls*>(self)->act(*action);
  return TRUE;
}

// A page's window.print() asks for the dialog the window's print command opens, rather than WebKit's
// own, which would run its loop inside the request from the page and so hold the page, and every
// message to it, until it closed. The page's print events are WebKit's to send around the request.
gboolean BrowserControls::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  static_cast<BrowserControls*>(self)->print_();
  return TRUE;
}

}  // namespace velmora::platform::gtk
