#include "src/utils.hpp"

#include "platform/fatal.hpp"
#include "src/labels.hpp"

namespace velmora::app {

namespace {
constexpr const char* unsupported_platform = "Unsupported platform!";
}

void apply_frame_shadow(platform::Shell& shell) {
  const platform::WindowPtr main = shell.find_window(main_label);
  if (!main) platform::fatal("no window labelled `main` to give a frame shadow");
  const auto handle = main->native_handle();
  if (!handle) platform::fatal(handle.error());
  switch (handle->kind) {
    case platform::HandleKind::Xlib:
    case platform::HandleKind::Wayland:
      // X11 and Wayland have no Desktop Window Manager to extend the frame into the client area; the
      // compositor alone decides on shadows for undecorated windows.
      return;
    case platform::HandleKind::Unknown:
      break;
  }
  platform::fatal(unsupported_platform);
}

}  // namespace velmora::app
