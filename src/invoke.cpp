#include "src/invoke.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/page_text.hpp"
#include "src/labels.hpp"

namespace velmora::app {

namespace {

constexpr std::string_view close_splashscreen_command = "close_splashscreen";
constexpr const char* command_not_found = "command {} not found";

void report(std::string_view message) {
  std::fprintf(stderr, "close_splashscreen: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

// Runs on the task pool. A failing step ends the task without an answer.
void close_splashscreen(platform::Shell& shell, const bridge::Resolver& resolver) {
  if (const platform::WindowPtr splash = shell.find_window(splash_label)) {
    if (auto closed = splash->close(); !closed) return report(closed.error());
  }
  const platform::WindowPtr main = shell.find_window(main_label);
  if (!main) return report("no window labelled `main`");
  const bool queued = shell.post([main] {
    if (auto shown = main->show(); !shown) report(shown.error());
  });
  if (!queued) return report(platform::loop_gone);
  resolver.respond(nullptr);
}

}  // namespace

void handle_invoke(platform::Shell& shell, bridge::Request request) {
  if (request.cmd == close_splashscreen_command) {
    shell.spawn([&shell, resolver = std::move(request.resolver)] { close_splashscreen(shell, resolver); });
    return;
  }
  request.resolver.reject(fmt::format(command_not_found, shorten(request.cmd)));
}

}  // namespace velmora::app
