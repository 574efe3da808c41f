#pragma once

#include "platform/shell.hpp"

namespace velmora::app {

// The tray icon's menu: hide, show, a separator, quit.
platform::TrayMenu build_tray();

// Hides, shows and closes the main window for tray events. Main thread. A failing window operation
// ends the process.
void on_tray_event(platform::Shell& shell, const platform::TrayEvent& event);

}  // namespace velmora::app
