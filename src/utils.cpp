#include "src/utils.hpp"

#include "platform/fatal.hpp"
#include "src/labels.hpp"

namespace velmora::app {

namespace {
constexpr const char* unsupported_platform = "Unsupported platform!";
// One pixel on every side: enough for the manager to draw its shadow, too little to show a frame.
constexpr platform::FrameMargins shadow_margins{1, 1, 1, 1};
}

void apply_frame_shadow(platform::Shell& shell) {
  const platform::WindowPtr main = shell.find_window(main_label);
  if (!main) platform::fatal("no window labelled `main` to give a frame shadow");
  const auto handle = main->native_handle();
  if (!handle) platform::fatal(handle.error());
  switch (handle->kind) {
    case platform::HandleKind::Win32:
      // The manager's answer is not examined: without composition the window keeps its plain look.
      shell.extend_frame_into_client_area(*handle, shadow_margins);
      return;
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
