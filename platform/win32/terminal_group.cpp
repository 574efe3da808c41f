#include "platform/terminal_group.hpp"

namespace velmora::platform {

// The Windows program is a GUI-subsystem program: it has no console whose Ctrl-C could reach the web
// view's processes.
void leave_terminal_group() {}

}  // namespace velmora::platform
