#include "config/startup_context.hpp"

#include "config/icon_data.hpp"

namespace velmora::config {

namespace {
std::span<const std::uint8_t> as_bytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}
}  // namespace

const RgbaImage& default_window_icon() {
  static const RgbaImage icon{as_bytes(icon_data::window_icon_rgba), 256, 256};
  return icon;
}

const RgbaImage& tray_icon() {
  static const RgbaImage icon{as_bytes(icon_data::tray_icon_rgba), 32, 32};
  return icon;
}

}  // namespace velmora::config
