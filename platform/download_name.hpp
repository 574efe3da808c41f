#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// The name a save dialog offers for a download, from the one a page or server suggested: its last path
// part, without control characters or a leading dot, cut to what a file system takes, or a plain name
// when nothing usable is left. The user may still type any name; this is only what is offered.
std::string download_file_name(std::string_view suggested);

}  // namespace velmora::platform
