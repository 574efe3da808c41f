#pragma once

#include "src/application.hpp"

namespace velmora::app {

// Registers the program's handlers in start-up order: the setup step, the application command
// handler, the tray menu, the tray event listener, the page recovery's page and network listeners, and
// the second launch's listener.
void register_handlers(AppBuilder& builder);

// Assembles the application and runs it until its last window is gone. Returns the exit status;
// a failure to start ends the process with status 101.
int run();

}  // namespace velmora::app
