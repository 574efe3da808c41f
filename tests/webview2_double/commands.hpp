#pragma once

namespace velmora::webview2_double {

// On the UI thread, on each tick: runs the lines the test has added to its command file
// (VELMORA_WEBVIEW2_DOUBLE_COMMANDS) since the last tick, one JSON object a line. See README.md.
void run_new_commands();

}  // namespace velmora::webview2_double
