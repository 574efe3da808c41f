// The windows' figures of velmora_growth for a bare WebKitGTK program that makes a window with a web view
// on a blank page, destroys it once the page has loaded, and goes on with the next, one at a time: first
// as WebKitGTK leaves each web view, then with the text view WebKitGTK keeps inside each one destroyed
// first, as the client does. For each, it prints the growth of its heap in use (the C allocator's, after it
// has handed back what it can) and of its resident memory per view over the counted views, after a
// warm-up, the threads it has more, and how many web views are not yet finalized. Ends once it has
// printed. Not a test: a benchmark, run by scripts/bench.sh.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <iterator>

#include "bench/process_memory.hpp"
#include "platform/gtk/key_binding_view.hpp"

namespace {

constexpr int warm_up = 50;
constexpr int counted = 1000;

using velmora::bench::Memory;
using velmora::bench::memory_now;

WebKitWebContext* context = nullptr;
int made = 0;
// 0: as WebKitGTK leaves each web view; 1: with its text view destroyed first.
std::size_t phase = 0;
constexpr const char* phases[] = {"as WebKitGTK leaves them", "with the key-binding text view destroyed"};
int live_views = 0;
Memory before;

void next();

gboolean destroy_window(gpointer window) {
  if (phase == 1) velmora::platform::gtk::destroy_key_binding_view(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window))));
  gtk_widget_destroy(GTK_WIDGET(window));
  next();
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_data(view, window);
  // Out of WebKit's signal, as a program's own close would come.
  g_idle_add(&destroy_window, window);
}

void next() {
  if (made == warm_up) before = memory_now();
  if (made == warm_up + counted) {
    const Memory after = memory_now();
    std::printf("raw views %6d uses after %5d warm-up: heap %+8.2f KiB, resident %+8.2f KiB per use; threads %+d; "
                "web views alive %d; %s\n",
                counted, warm_up, (after.heap_kib - before.heap_kib) / counted,
                (after.rss_kib - before.rss_kib) / counted, after.threads - before.threads, live_views, phases[phase]);
    std::fflush(stdout);
    if (++phase == std::size(phases)) return gtk_main_quit();
    made = 0;
  }
  ++made;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  ++live_views;
  g_object_set_data_full(G_OBJECT(view), "raw-views-mark", &live_views,
                         [](gpointer count) { --*static_cast<int*>(count); });
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_realize(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), window);
  webkit_web_view_load_uri(view, "about:blank");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  context = webkit_web_context_new();
  next();
  gtk_main();
  g_object_unref(context);
  return 0;
}
