#pragma once

#include <string>

namespace velmora::platform {

// The address a window made from a record with this `url` starts at: an absolute address as it stands,
// an embedded page under the local base; "index.html" exactly is the bare base.
std::string start_address_for(const std::string& url);

}  // namespace velmora::platform
