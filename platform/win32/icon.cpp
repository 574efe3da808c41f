#include "platform/win32/icon.hpp"

namespace velmora::platform::win32 {

UniqueIcon icon_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4) return UniqueIcon();
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(width);
  // A negative height makes the rows run top to bottom, as the pixels are given.
  header.bV5Height = -static_cast<LONG>(height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  UniqueBitmap colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                       nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return UniqueIcon();
  auto* pixels = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    pixels[i * 4 + 0] = rgba[i * 4 + 2];
    pixels[i * 4 + 1] = rgba[i * 4 + 1];
    pixels[i * 4 + 2] = rgba[i * 4 + 0];
    pixels[i * 4 + 3] = rgba[i * 4 + 3];
  }
  // With an alpha channel in the colour bitmap the mask is not used, but an icon must have one.
  UniqueBitmap mask(CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr));
  if (!mask) return UniqueIcon();
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.get();
  info.hbmMask = mask.get();
  // The icon gets copies of both bitmaps; ours go when this function returns.
  return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace velmora::platform::win32
