#pragma once

#include <algorithm>
#include <optional>

#include "config/app_config.hpp"

namespace velmora::platform::gtk {

// A window's opening size and smallest size, after the work area of the monitor it opens on.
struct FittedSize {
  double width = 0;
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  // Whether any of them was cut to the work area.
  bool cut = false;
};

// The window's configured size and minimum size, each cut to the work area where it is larger: a
// window wider or taller than a small screen would otherwise open past the screen's edge, and one
// without a title bar cannot be moved back from there. Sizes are logical pixels, as the work area is; an
// empty work area (no monitor known) cuts nothing. Kept free of GLib so that unit tests can check it.
inline FittedSize fit_to_work_area(const config::WindowConfig& record, int area_width, int area_height) {
  FittedSize fitted{record.width, record.height, record.min_width, record.min_height, false};
  auto cut = [&fitted](double& value, int limit) {
    if (limit > 0 && value > limit) {
      value = limit;
      fitted.cut = true;
    }
  };
  cut(fitted.width, area_width);
  cut(fitted.height, area_height);
  if (fitted.min_width) cut(*fitted.min_width, area_width);
  if (fitted.min_height) cut(*fitted.min_height, area_height);
  return fitted;
}

}  // namespace velmora::platform::gtk
