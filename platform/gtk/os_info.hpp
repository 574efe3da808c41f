#pragma once

#include "platform/os_info.hpp"

namespace velmora::platform::gtk {

// Reads the facts afresh from the kernel, GLib and the environment. Any thread.
OsInfo read_os_info();

}  // namespace velmora::platform::gtk
