#pragma once

#include <optional>

#include "platform/shell.hpp"

namespace velmora::platform::gtk {

// The origin WebKit gives a page at this address (or for this serialized origin), read by WebKit's own
// address parser; nothing for an opaque origin, an address WebKit cannot read, or null. Any thread.
std::optional<PageOrigin> page_origin_of(const char* address);

}  // namespace velmora::platform::gtk
