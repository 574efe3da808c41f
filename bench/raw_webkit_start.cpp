// The floor of the cold-start benchmark: one GtkWindow with one WebKitWebView, whose web context serves
// the `appshell` scheme straight from the embedded page store, loading the splash page. Writes one line
// when the page has loaded, then closes its window and exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bench/load_signal.hpp"
#include "bench/raw_profile.hpp"
#include "platform/local_response.hpp"

namespace {

constexpr const char* start_address = "appshell://localhost/splashscreen.html";
constexpr const char* data_folder = "velmora-raw-webkit-start";
constexpr int width = 600;
constexpr int height = 300;

// The type by extension only: the floor does no sniffing.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  velmora::bench::signal_page_loaded();
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  WebKitWebContext* context = velmora::bench::raw_web_context(data_folder);
  const std::string scheme(velmora::platform::local_scheme_name);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &velmora::bench::serve_local_page, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), window);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start_address);
  gtk_widget_show_all(window);

  gtk_main();
  g_object_unref(context);
  return 0;
}
