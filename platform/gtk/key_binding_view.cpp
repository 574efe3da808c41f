#include "platform/gtk/key_binding_view.hpp"

#include <vector>

namespace velmora::platform::gtk {

void destroy_key_binding_view(WebKitWebView* view) {
  // The text view is an internal child, which only forall reaches; collected first, as a destroyed
  // child leaves the list being walked.
  std::vector<GtkWidget*> text_views;
  gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* child, gpointer found) {
    if (GTK_IS_TEXT_VIEW(child)) static_cast<std::vector<GtkWidget*>*>(found)->push_back(child);
  }, &text_views);
  for (GtkWidget* text_view : text_views) gtk_widget_destroy(text_view);
}

}  // namespace velmora::platform::gtk
