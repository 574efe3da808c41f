#pragma once

#include <cstdint>
#include <span>

#include "platform/win32/unique_handle.hpp"

namespace velmora::platform::win32 {

// An icon from raw pixels (rows top to bottom, red, green, blue, alpha, not premultiplied), drawn at
// `width` × `height` device pixels; Windows scales it from the pixels given. Null when the system
// refuses. Main thread.
UniqueIcon icon_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace velmora::platform::win32
