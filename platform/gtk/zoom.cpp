#include "platform/gtk/zoom.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace velmora::platform::gtk {

namespace {

// The zoom levels a step goes through, as browsers offer them.
constexpr double steps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
constexpr double tolerance = 0.001;
// A smooth scroll of this many lines with Control held is one zoom step.
constexpr double wheel_step = 1.0;
// The least time between two changes of the view's level, in milliseconds.
constexpr guint cool_down_ms = 50;

}  // namespace

Zoom::Zoom(WebKitWebView* view) : view_(view) {
  // Ahead of the web view's own handlers: with Control held the wheel zooms rather than scrolls, and a
  // pinch zooms the page as Ctrl+wheel does rather than magnify it.
  g_signal_connect(view_, "scroll-event", G_CALLBACK(&Zoom::on_scroll), this);
  g_signal_connect(view_, "event", G_CALLBACK(&Zoom::on_event), this);
  // A destroyed view takes no more levels; a change still waiting is dropped with it.
  g_signal_connect_swapped(view_, "destroy", G_CALLBACK(+[](Zoom* zoom) { zoom->stop_cool_down(); }), this);
}

Zoom::~Zoom() { stop_cool_down(); }

void Zoom::stop_cool_down() {
  if (cool_down_ != 0) g_source_remove(cool_down_);
  cool_down_ = 0;
  pending_.reset();
}

double Zoom::level() const { return pending_ ? *pending_ : webkit_web_view_get_zoom_level(view_); }

void Zoom::in() {
  const double level = this->level();
  const auto* next = std::upper_bound(std::begin(steps), std::end(steps), level + tolerance);
  if (next != std::end(steps)) set(*next);
}

void Zoom::out() {
  const double level = this->level();
  const auto* next = std::lower_bound(std::begin(steps), std::end(steps), level - tolerance);
  if (next != std::begin(steps)) set(*std::prev(next));
}

void Zoom::reset() { set(1.0); }

void Zoom::set(double level) {
  level = std::clamp(level, steps[0], steps[std::size(steps) - 1]);
  if (cool_down_ != 0) {
    pending_ = level;
    return;
  }
  if (std::fabs(level - webkit_web_view_get_zoom_level(view_)) < tolerance / 10) return;
  webkit_web_view_set_zoom_level(view_, level);
  cool_down_ = g_timeout_add(cool_down_ms, &Zoom::on_cooled_down, this);
}

gboolean Zoom::on_cooled_down(gpointer self) {
  auto* zoom = static_cast<Zoom*>(self);
  zoom->cool_down_ = 0;
  if (const auto pending = std::exchange(zoom->pending_, std::nullopt)) zoom->set(*pending);
  return G_SOURCE_REMOVE;
}

gboolean Zoom::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  auto* zoom = static_cast<Zoom*>(self);
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      zoom->in();
      break;
    case GDK_SCROLL_DOWN:
      zoom->out();
      break;
    case GDK_SCROLL_SMOOTH:
      zoom->wheel_delta_ += event->delta_y;
      while (zoom->wheel_delta_ <= -wheel_step) {
        zoom->wheel_delta_ += wheel_step;
        zoom->in();
      }
      while (zoom->wheel_delta_ >= wheel_step) {
        zoom->wheel_delta_ -= wheel_step;
        zoom->out();
      }
      break;
    default:
      break;
  }
  return TRUE;
}

gboolean Zoom::on_event(GtkWidget*, GdkEvent* event, gpointer self) {
  if (event->type != GDK_TOUCHPAD_PINCH) return FALSE;
  auto* zoom = static_cast<Zoom*>(self);
  const GdkEventTouchpadPinch& pinch = event->touchpad_pinch;
  switch (pinch.phase) {
    case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN:
      zoom->pinch_start_ = zoom->level();
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE:
    case GDK_TOUCHPAD_GESTURE_PHASE_END:
      zoom->set(zoom->pinch_start_ * pinch.scale);
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace velmora::platform::gtk
