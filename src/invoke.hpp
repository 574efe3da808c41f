#pragma once

#include "bridge/request.hpp"
#include "platform/shell.hpp"

namespace velmora::app {

// The application's command table: `close_splashscreen`, and a refusal for every other name.
// Main thread; never blocks.
void handle_invoke(platform::Shell& shell, bridge::Request request);

}  // namespace velmora::app
