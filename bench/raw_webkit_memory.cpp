// The floor of the memory benchmark: one or two GtkWindows, each with a WebKitWebView, as a raw
// WebKitGTK program would show the service's site and the splash page. The first window loads the
// address given as the first argument; with "two" as the second argument a second window shows the splash
// page from the embedded store in a web process of its own, and with "related" it shares the first
// view's web process. Runs until stopped; the driver reads its memory from /proc.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "bench/raw_profile.hpp"

namespace {

constexpr const char* splash_address = "appshell://localhost/splashscreen.html";
constexpr const char* data_folder = "velmora-raw-webkit-memory";

GtkWidget* window_with(GtkWidget* view, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: raw_webkit_memory ADDRESS [two|related]\n");
    return 2;
  }
  const std::string second = argc > 2 ? argv[2] : "";

  WebKitWebContext* context = velmora::bench::raw_web_context(data_folder);
  webkit_web_context_register_uri_scheme(context, "appshell", &velmora::bench::serve_local_page, nullptr, nullptr);

  GtkWidget* site = webkit_web_view_new_with_context(context);
  window_with(site, 1400, 800);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(site), argv[1]);
  if (second == "two" || second == "related") {
    GtkWidget* splash = second == "related"
                            ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", site, nullptr))
                            : webkit_web_view_new_with_context(context);
    window_with(splash, 600, 300);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(splash), splash_address);
  }

  gtk_main();
  g_object_unref(context);
  return 0;
}
