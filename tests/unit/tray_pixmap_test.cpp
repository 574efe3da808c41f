/*
 * Checks that argb32_pixmap moves each pixel's alpha byte from last place to first and leaves the
 * colour bytes as they are. Images whose byte count does not match their dimensions, or that have
 * no pixels, give nullopt.
 */
#include "platform/gtk/tray_pixmap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "config/startup_context.hpp"

namespace velmora {
namespace {

struct PixmapCase {
  const char* name;
  std::vector<std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
  std::optional<std::vector<std::uint8_t>> argb;
};

TEST(TrayPixmap, StraightRgbaBecomesArgbInNetworkOrder) {
  // Four bytes are needed per pixel: 2 by 1 takes 8, so the 4 bytes of the size mismatch row are
  // refused. The empty row is refused even though 0 bytes agree with 0 by 0.
  const PixmapCase cases[] = {
      {"opaque red", {0xff, 0x00, 0x00, 0xff}, 1, 1, std::vector<std::uint8_t>{0xff, 0xff, 0x00, 0x00}},
      {"transparent", {0x10, 0x20, 0x30, 0x00}, 1, 1, std::vector<std::uint8_t>{0x00, 0x10, 0x20, 0x30}},
      // Half-transparent colour keeps its straight channels: nothing is premultiplied.
      {"half alpha", {0xc8, 0x64, 0x32, 0x80}, 1, 1, std::vector<std::uint8_t>{0x80, 0xc8, 0x64, 0x32}},
      {"two pixels in a row",
       {1, 2, 3, 4, 5, 6, 7, 8},
       2,
       1,
       std::vector<std::uint8_t>{4, 1, 2, 3, 8, 5, 6, 7}},
      {"short data", {1, 2, 3}, 1, 1, std::nullopt},
      {"long data", {1, 2, 3, 4, 5}, 1, 1, std::nullopt},
      {"size mismatch", {1, 2, 3, 4}, 2, 1, std::nullopt},
      {"empty", {}, 0, 0, std::nullopt},
  };
  for (const PixmapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const config::RgbaImage image{c.rgba, c.width, c.height};
    EXPECT_EQ(platform::gtk::argb32_pixmap(image), c.argb);
  }
}

}  // namespace
}  // namespace velmora
