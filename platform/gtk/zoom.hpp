#pragma once

#include <webkit2/webkit2.h>

#include <optional>

namespace velmora::platform::gtk {

// The page zoom of one web view: browser steps in and out, back to 100 %, Ctrl+wheel and the touchpad's
// pinch. The web view keeps its zoom level across its navigations. Each change lays the page out again, so
// changes reach the view at most once a cool-down: a flood of zoom keys or wheel turns, or a pinch, costs
// a few layouts, not one for each.
class Zoom {
 public:
  explicit Zoom(WebKitWebView* view);
  ~Zoom();
  Zoom(const Zoom&) = delete;
  Zoom& operator=(const Zoom&) = delete;

  void in();
  void out();
  void reset();

 private:
  // The level asked for last, whether or not the view has it yet.
  double level() const;
  // Asks for the level, within the steps' bounds: at once, or at the end of the cool-down under way.
  void set(double level);
  static gboolean on_cooled_down(gpointer self);
  void stop_cool_down();
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
  static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer self);

  WebKitWebView* view_;
  // Smooth wheel deltas not yet worth a step, and the level a pinch started from.
  double wheel_delta_ = 0;
  double pinch_start_ = 1;
  // The level waiting for the cool-down's end, and the cool-down's timer.
  std::optional<double> pending_;
  guint cool_down_ = 0;
};

}  // namespace velmora::platform::gtk
