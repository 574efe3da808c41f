#pragma once

namespace velmora::app {

inline constexpr const char* main_label = "main";
inline constexpr const char* splash_label = "splashscreen";

}  // namespace velmora::app
