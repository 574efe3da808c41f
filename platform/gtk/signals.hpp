#pragma once

#include <functional>
#include <vector>

#include <glib.h>

namespace velmora::platform::gtk {

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl-C, the end of the desktop session, a closed terminal) into an
// orderly end on the main loop. The first of them calls `on_end` there and gives the three signals back
// their default action, so that a second one ends a shutdown that hangs at once. Main thread.
class EndSignals {
 public:
  explicit EndSignals(std::function<void()> on_end);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  static gboolean on_signal(gpointer self);
  void release();

  std::function<void()> on_end_;
  std::vector<guint> sources_;
};

}  // namespace velmora::platform::gtk
