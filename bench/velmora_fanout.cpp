// The program as its entry point runs it, with one change to its configuration: the windows named on
// the command line may use the page bridge from the site's pages, as the main window may. The shipped
// configuration lets only the main window's site page use the bridge, so no other window could listen
// for main's events; this program lets the resize fan-out benchmark open windows that do, while every
// event still takes the program's own path from the window manager to each page.
#include <cstdio>
#include <utility>

#include "platform/shell_backend.hpp"
#include "src/app.hpp"
#include "src/startup_context.hpp"

int main(int argc, char** argv) {
  using namespace velmora;
  auto context = app::build_startup_context();
  if (!context) {
    std::fprintf(stderr, "velmora_fanout: %s\n", context.error().c_str());
    return 1;
  }
  config::AppConfig widened = context->config;
  for (auto& entry : widened.security.remote_access) {
    for (int i = 1; i < argc; ++i) entry.windows.emplace_back(argv[i]);
  }
  const config::StartupContext bench_context{widened,
                                             context->page_store,
                                             context->window_icon,
                                             context->tray_icon,
                                             context->package,
                                             std::move(context->version),
                                             std::move(context->shell_open)};
  app::AppBuilder builder;
  app::register_handlers(builder);
  auto backend = platform::create_shell_backend();
  auto status = builder.run(bench_context, *backend);
  if (!status) {
    std::fprintf(stderr, "velmora_fanout: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}
