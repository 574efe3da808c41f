#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/gtk/browser_keys.hpp"
#include "platform/gtk/find_bar.hpp"
#include "platform/gtk/zoom.hpp"

namespace velmora::platform::gtk {

// What a browser gives around a web view: its keys and the mouse's back and forward buttons, the find
// bar, the page zoom and a page's own print request. The controls are made with attach and live as long
// as the web view.
class BrowserControls {
 public:
  // Lays the find bar over the view and connects the controls; the caller puts the returned overlay
  // where the view would have gone. `print` opens the window's print dialog.
  static GtkWidget* attach(WebKitWebView* view, std::function<void()> print);

  BrowserControls(const BrowserControls&) = delete;
  BrowserControls& operator=(const BrowserControls&) = delete;

 private:
  BrowserControls(WebKitWebView* view, std::function<void()> print);
  // Carries out an action; false when it did not apply, so that the key goes on to GTK.
  bool act(BrowserAction action);
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_key_ahead(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);

  WebKitWebView* view_;
  std::function<void()> print_;
  FindBar find_bar_;
  Zoom zoom_;
};

}  // namespace velmora::platform::gtk
