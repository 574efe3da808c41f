#pragma once

#include <chrono>

namespace velmora::platform::gtk {

// How long start-up waits for the session bus and for the display before it gives up on them (the
// display's wait is in x11_quirks.hpp, with the other work-arounds of the window system). A bus
// or an X server on the same machine answers within milliseconds even on a loaded machine; one that
// has not answered in seconds has hung.
constexpr std::chrono::seconds session_bus_wait{5};
constexpr std::chrono::seconds display_wait{10};

// Whether the session bus can be used, found before anything in the process asks GLib for it (GLib's
// own connection waits for ever on a bus that accepts and never answers, and starts a bus of its own
// where none is named, which then outlives the client). Where no bus is named, the bus address is set
// to the session's usual place, and where the bus does not answer, to one that fails at once: for this
// process and the WebKit processes it starts. Main thread, before GTK starts.
enum class SessionBus { Answers, Absent, Silent };
SessionBus reach_session_bus(std::chrono::milliseconds wait);

}  // namespace velmora::platform::gtk
