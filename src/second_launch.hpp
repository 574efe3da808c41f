#pragma once

#include "platform/shell.hpp"

namespace velmora::app {

// The program was launched again while it runs: the user wants to see it. After the hand-off the main
// window comes forward; before it the splash stays the one window shown. Main thread.
void on_second_launch(platform::Shell& shell);

}  // namespace velmora::app
