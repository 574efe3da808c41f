#include "platform/gtk/find_bar.hpp"

#include <string>

namespace velmora::platform::gtk {

namespace {

// How many matches the bar counts at most; a page with more shows this many and a plus.
constexpr guint max_matches = 1000;
constexpr guint32 find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
constexpr const char* bar_name = "Find in page";
constexpr const char* bar_style =
    ".velmora-find-bar { background-color: @theme_bg_color; border: 1px solid @borders;"
    " border-radius: 0 0 6px 6px; padding: 4px; }";

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view, std::function<bool(const GdkEventKey&)> on_key)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)), on_key_(std::move(on_key)) {
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_name(bar_, "velmora-find-bar");
  // Screen readers, and the tests, find the bar by this name; the count is its label's text.
  atk_object_set_name(gtk_widget_get_accessible(bar_), bar_name);
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_, 24);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  gtk_style_context_add_class(style, "velmora-find-bar");
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, bar_style, -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  count_ = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(count_), 6);
  GtkWidget* previous = icon_button("go-up-symbolic", "Shift+Enter");
  GtkWidget* next = icon_button("go-down-symbolic", "Enter");
  GtkWidget* close = icon_button("window-close-symbolic", "Esc");
  for (GtkWidget* part : {entry_, count_, previous, next, close}) gtk_box_pack_start(GTK_BOX(bar_), part, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);

  for (GtkWidget* held : {bar_, entry_, count_}) g_object_ref_sink(held);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(&FindBar::on_changed), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(&FindBar::on_entry_key), this);
  g_signal_connect_swapped(previous, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->previous(); }), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->next(); }), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->close(); }), this);
  g_signal_connect(finder_, "found-text", G_CALLBACK(&FindBar::on_found), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(&FindBar::on_failed), this);
}

FindBar::~FindBar() {
  for (GtkWidget* held : {count_, entry_, bar_}) g_object_unref(held);
}

void FindBar::open() {
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  search();
}

void FindBar::close() {
  if (!is_open()) return;
  gtk_widget_hide(bar_);
  webkit_find_controller_search_finish(finder_);
  gtk_label_set_text(GTK_LABEL(count_), "");
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::next() {
  if (!is_open()) return open();
  if (gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0) webkit_find_controller_search_next(finder_);
}

void FindBar::previous() {
  if (!is_open()) return open();
  if (gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0) webkit_find_controller_search_previous(finder_);
}

void FindBar::search() {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (text[0] == '\0') {
    webkit_find_controller_search_finish(finder_);
    gtk_label_set_text(GTK_LABEL(count_), "");
    return;
  }
  webkit_find_controller_search(finder_, text, find_options, max_matches);
}

void FindBar::show_count(guint matches) {
  std::string text = std::to_string(matches);
  if (matches > max_matches) text = std::to_string(max_matches) + "+";
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
}

void FindBar::on_changed(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->search(); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  return static_cast<FindBar*>(self)->on_key_(*event) ? TRUE : FALSE;
}

void FindBar::on_found(WebKitFindController*, guint matches, gpointer self) {
  static_cast<FindBar*>(self)->show_count(matches);
}

void FindBar::on_failed(WebKitFindController*, gpointer self) { static_cast<FindBar*>(self)->show_count(0); }

}  // namespace velmora::platform::gtk
