#pragma once

#include "platform/shell.hpp"

namespace velmora::app {

// The setup step: gives the borderless main window its frame shadow where the platform needs a call
// for it. Main thread, once. Failures end the process.
void apply_frame_shadow(platform::Shell& shell);

}  // namespace velmora::app
