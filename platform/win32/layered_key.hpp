#pragma once

#include "platform/win32/win32_headers.hpp"

namespace velmora::platform::win32 {

// A transparent window is a layered window with this colour as its key: wherever its content paints
// this colour, or nothing, the desktop shows through. A colour no page background is likely to use.
inline constexpr COLORREF transparent_key = RGB(0xff, 0x00, 0xfe);

}  // namespace velmora::platform::win32
