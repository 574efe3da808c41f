#pragma once

#include <string_view>

namespace velmora::platform {

// Ends the process after a failure that the program cannot carry on from: one line on standard error,
// exit status 101. Any thread.
[[noreturn]] void fatal(std::string_view message);

}  // namespace velmora::platform
