#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace velmora::platform::gtk {

// When GDK is to open an X display: why the display named by DISPLAY did not answer within `wait`.
// Nothing when it answered, when it refused at once (GDK then reports it or tries Wayland) or when X11
// is not in question. Main thread, before GTK starts.
std::optional<std::string> silent_display(std::chrono::milliseconds wait);

}  // namespace velmora::platform::gtk
