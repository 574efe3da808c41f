#pragma once

#include <string_view>

namespace velmora::platform {

// Tells the user about something the desktop lacks that the program runs without (a session bus, a
// tray host, an icon theme, a font): one line on standard error. The caller notes each thing once.
// Any thread.
void note(std::string_view message);

// The same for a condition that may be found more than once in a run (a disk that stays full, a
// folder checked again): only the first note of each `kind` is written. Returns whether it was.
// Any thread.
bool note_once(std::string_view kind, std::string_view message);

}  // namespace velmora::platform
