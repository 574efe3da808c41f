#pragma once

#include <webkit2/webkit2.h>

namespace velmora::platform::gtk {

// Every download of the context's web views asks the user where to save it, in GTK's file chooser with
// the suggested name, before anything is written; an existing file is replaced only after the chooser
// has asked. While a window's question is open, further downloads from that window are cancelled, so a
// page starting downloads in a loop gets one dialog. Main thread.
void ask_before_downloads(WebKitWebContext* context);

}  // namespace velmora::platform::gtk
