#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace velmora::platform::gtk {

// The client's own find-in-page bar, laid over the top right corner of a web view: a search field, the
// number of matches and buttons for the previous and next match and to close it. Searches run in the
// view's find controller as the text changes.
class FindBar {
 public:
  // `on_key` is offered each key pressed in the search field; true when it took the key.
  FindBar(WebKitWebView* view, std::function<bool(const GdkEventKey&)> on_key);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_; }
  bool is_open() const { return gtk_widget_get_visible(bar_) != FALSE; }
  // Shows the bar with its last text selected and the search field focused.
  void open();
  // Hides the bar, clears the highlighted matches and gives the keyboard back to the page.
  void close();
  // The next or previous match; opens the bar first when it is closed.
  void next();
  void previous();

 private:
  void search();
  void show_count(guint matches);
  static void on_changed(GtkSearchEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_found(WebKitFindController*, guint matches, gpointer self);
  static void on_failed(WebKitFindController*, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* finder_;
  std::function<bool(const GdkEventKey&)> on_key_;
  // Held here, so that a count the engine reports after the window has gone lands in a live widget.
  GtkWidget* bar_;
  GtkWidget* entry_;
  GtkWidget* count_;
};

}  // namespace velmora::platform::gtk
