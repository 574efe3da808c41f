#pragma once

#include <cstdint>
#include <span>

#include "config/app_config.hpp"
#include "config/regex.hpp"
#include "config/semver.hpp"

namespace velmora::pages {
class PageStore;
}

namespace velmora::config {

// A raw image: rows top to bottom, four bytes a pixel (red, green, blue, alpha, not premultiplied).
struct RgbaImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

const RgbaImage& default_window_icon();
const RgbaImage& tray_icon();

// What the shell is handed when the application starts.
struct StartupContext {
  const AppConfig& config;
  const pages::PageStore& page_store;
  RgbaImage window_icon;
  RgbaImage tray_icon;
  PackageInfo package;
  SemVer version;
  Regex shell_open;
};

}  // namespace velmora::config
