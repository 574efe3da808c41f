// The program's own start-up path, as its entry point runs it, with one addition to the setup step:
// it watches the splash window's web view, writes one line when the splash page has loaded, and then
// closes every window so that the program ends as it does after its last window is gone.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/load_signal.hpp"
#include "platform/gtk/web_window.hpp"
#include "src/app.hpp"
#include "src/labels.hpp"
#include "src/startup_context.hpp"
#include "src/utils.hpp"

namespace {

using namespace velmora;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer shell) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  bench::signal_page_loaded();
  for (const auto& window : static_cast<platform::Shell*>(shell)->windows()) (void)window->close();
}

// The program's setup step, then the watch on the splash page.
void setup(platform::Shell& shell) {
  app::apply_frame_shadow(shell);
  auto splash = std::dynamic_pointer_cast<platform::gtk::WebWindow>(shell.find_window(app::splash_label));
  if (!splash) {
    std::fprintf(stderr, "velmora_start: the splash window is not a web window\n");
    std::exit(1);
  }
  g_signal_connect(splash->web_view(), "load-changed", G_CALLBACK(&on_load_changed), &shell);
}

}  // namespace

int main() {
  app::AppBuilder builder;
  app::register_handlers(builder);
  builder.setup(&setup);
  auto context = app::build_startup_context();
  if (!context) {
    std::fprintf(stderr, "velmora_start: %s\n", context.error().c_str());
    return 1;
  }
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
  if (!status) {
    std::fprintf(stderr, "velmora_start: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}
