#pragma once

#include <string_view>

namespace velmora::platform {

// Tells the user about something the desktop lacks that the program runs without (a session bus, a
// tray host, an icon theme, a font): one line on standard error. The caller notes each thing once.
// Any thread.
void note(std::string_view message);

}  // namespace velmora::platform
