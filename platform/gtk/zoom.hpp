#pragma once

#include <webkit2/webkit2.h>

namespace velmora::platform::gtk {

// The page zoom of one web view: browser steps in and out, back to 100 %, Ctrl+wheel and the touchpad's
// pinch. The web view keeps its zoom level across its navigations.
class Zoom {
 public:
  explicit Zoom(WebKitWebView* view);
  Zoom(const Zoom&) = delete;
  Zoom& operator=(const Zoom&) = delete;

  void in();
  void out();
  void reset();

 private:
  // Sets the level, within the steps' bounds, when it differs from the view's.
  void set(double level);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
  static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer self);

  WebKitWebView* view_;
  // Smooth wheel deltas not yet worth a step, and the level a pinch started from.
  double wheel_delta_ = 0;
  double pinch_start_ = 1;
};

}  // namespace velmora::platform::gtk
