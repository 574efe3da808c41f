#pragma once

#include <string>

#include <tl/expected.hpp>

#include "config/startup_context.hpp"
#include "src/application.hpp"

namespace velmora::app {

// Registers the program's handlers in start-up order: the setup step, the application command
// handler, the tray menu, the tray event listener, the page recovery's page and network listeners, and
// the second launch's listener.
void register_handlers(platform::AppBuilder& builder);

// Assembles the start-up context from the built-in values, parsing those that need it.
tl::expected<config::StartupContext, std::string> build_startup_context();

// Assembles the application and runs it until its last window is gone. Returns the exit status;
// a failure to start ends the process with status 101.
int run();

}  // namespace velmora::app
