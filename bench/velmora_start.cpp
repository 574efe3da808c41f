// The program's own start-up path, as its entry point runs it, with one addition to the setup step:
// it watches the splash window's web view, writes one line when the splash page has loaded, and then
// closes every window so that the program ends as it does after its last window is gone.
#include "bench/load_signal.hpp"
#include "bench/program_run.hpp"

namespace {

using namespace velmora;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer shell) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  bench::signal_page_loaded();
  for (const auto& window : static_cast<platform::Shell*>(shell)->windows()) (void)window->close();
}

// The program's setup step, then the watch on the splash page.
void setup(platform::Shell& shell) {
  auto splash = bench::program_setup(shell, "velmora_start");
  g_signal_connect(splash->web_view(), "load-changed", G_CALLBACK(&on_load_changed), &shell);
}

}  // namespace

int main() { return bench::run_program("velmora_start", &setup); }
