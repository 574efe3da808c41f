#pragma once

#include <string>

namespace velmora::bridge::modules {

inline constexpr const char* bad_event_name =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
inline constexpr const char* bad_window_label =
    "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Event names and window labels from pages: letters and digits of any script, and - / : _.
// The empty name passes.
bool valid_name(const std::string& name);

}  // namespace velmora::bridge::modules
