#pragma once

#include "platform/os_info.hpp"

namespace velmora::platform::win32 {

// What Windows says about itself, read afresh on every call. Any thread.
OsInfo read_os_info();

}  // namespace velmora::platform::win32
