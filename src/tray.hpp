#pragma once

#include "platform/shell.hpp"

namespace velmora::app {

// The tray icon's menu: hide, show, a separator, quit.
platform::TrayMenu build_tray();

// Shows the window, restores it when minimized and brings it forward. Main thread. A failing window
// operation ends the process.
void bring_forward(platform::Window& window);

// Hides, shows and restores the main window for tray events; quit closes the windows and ends the
// program. Main thread. A failing window operation ends the process.
void on_tray_event(platform::Shell& shell, const platform::TrayEvent& event);

// What the tray's quit does: closes the main window and the splash and ends the loop with status 0, so
// that the engine keeps what the pages stored. Also the end the system asks for. Main thread.
void quit(platform::Shell& shell);

}  // namespace velmora::app
