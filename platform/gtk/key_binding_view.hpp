#pragma once

#include <webkit2/webkit2.h>

namespace velmora::platform::gtk {

// WebKitGTK (2.50) puts a text view of its own inside every web view, through which it reads the
// desktop's key bindings as editing commands, and never destroys it: the web view is finalized, the text
// view outlives it with all it holds, about 20 KiB for each web view made and destroyed. Destroys it;
// call only when the web view itself is being destroyed, as it reads no key after that.
void destroy_key_binding_view(WebKitWebView* view);

}  // namespace velmora::platform::gtk
