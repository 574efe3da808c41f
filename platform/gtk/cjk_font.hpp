#pragma once

namespace velmora::platform::gtk {

// Whether fontconfig knows a font that covers Simplified Chinese, in which the splash page's tagline
// and the tray menu are written. Any thread; it reads fontconfig's caches and takes a few milliseconds.
bool has_cjk_font();

}  // namespace velmora::platform::gtk
