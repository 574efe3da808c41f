// The floor of the round-trip benchmark: one GtkWindow with one WebKitWebView, the size of the program's
// main window, loading the page at the address given as its one argument. The page posts a number as
// text to a script message handler in the page's own script world; the handler answers at once by running
// `window.__rawReply(number)` in the page. No parsing, routing, callbacks or queues: only what any
// page-to-native exchange over WebKitGTK costs. Runs until its window is closed or it is stopped.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "bench/raw_profile.hpp"

namespace {

constexpr const char* handler_name = "rawRoundTrip";
constexpr const char* data_folder = "velmora-raw-webkit-round-trip";
constexpr int width = 1400;
constexpr int height = 800;

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  // The page's text is a number; it goes back as a number, never pasted in as it came.
  const std::string script = "window.__rawReply(" + std::to_string(g_ascii_strtoull(text, nullptr, 10)) + ");";
  g_free(text);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw_webkit_round_trip ADDRESS\n");
    return 2;
  }

  WebKitWebContext* context = velmora::bench::raw_web_context(data_folder);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_signal_connect(content, (std::string("script-message-received::") + handler_name).c_str(),
                   G_CALLBACK(&on_message), view);
  webkit_user_content_manager_register_script_message_handler(content, handler_name);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  g_object_unref(content);
  g_object_unref(context);
  return 0;
}
