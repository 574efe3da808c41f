#pragma once

// The program's start-up path as its entry point runs it, for the benchmark programs that watch it from
// inside through a setup step of their own.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/gtk/web_window.hpp"
#include "platform/shell_backend.hpp"
#include "src/app.hpp"
#include "src/labels.hpp"
#include "src/startup_context.hpp"
#include "src/utils.hpp"

namespace velmora::bench {

// The program's own setup step, then the splash window as a web window; ends the benchmark `program`
// when it is not one.
inline std::shared_ptr<platform::gtk::WebWindow> program_setup(platform::Shell& shell, const char* program) {
  app::apply_frame_shadow(shell);
  auto splash = std::dynamic_pointer_cast<platform::gtk::WebWindow>(shell.find_window(app::splash_label));
  if (!splash) {
    std::fprintf(stderr, "%s: the splash window is not a web window\n", program);
    std::exit(1);
  }
  return splash;
}

// Runs the program with its handlers and `setup` in place of its setup step, until its last window is gone.
// Returns its exit status; a failure to start is printed under the benchmark's name `program`.
inline int run_program(const char* program, app::SetupHook setup) {
  app::AppBuilder builder;
  app::register_handlers(builder);
  builder.setup(std::move(setup));
  auto context = app::build_startup_context();
  if (!context) {
    std::fprintf(stderr, "%s: %s\n", program, context.error().c_str());
    return 1;
  }
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
  if (!status) {
    std::fprintf(stderr, "%s: %s\n", program, status.error().c_str());
    return 1;
  }
  return *status;
}

}  // namespace velmora::bench
