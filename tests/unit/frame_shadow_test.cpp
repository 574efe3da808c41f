#include "src/utils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_shell.hpp"

namespace velmora {
namespace {

struct FrameShadowCase {
  const char* name;
  platform::HandleKind kind;
  std::vector<std::string> calls;
};

// Only a Win32 window has a desktop window manager to draw a shadow; for the others the step does
// nothing and start-up goes on. The splash's handle is never asked for.
TEST(FrameShadow, ExtendsMainsFrameOnePixelOnlyForAWin32Handle) {
  const FrameShadowCase cases[] = {
      {"win32", platform::HandleKind::Win32, {"main.native_handle", "extend_frame:4660:1,1,1,1"}},
      {"xlib", platform::HandleKind::Xlib, {"main.native_handle"}},
      {"wayland", platform::HandleKind::Wayland, {"main.native_handle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeShell shell;
    auto main = shell.add_window("main");
    main->handle = {c.kind, 0x1234};
    auto splash = shell.add_window("splashscreen");
    splash->handle = {c.kind, 0x5678};
    app::apply_frame_shadow(shell);
    EXPECT_EQ(shell.calls(), c.calls);
  }
}

TEST(FrameShadowDeathTest, AnUnknownHandleKindEndsStartUp) {
  testing::FakeShell shell;
  shell.add_window("main")->handle = {platform::HandleKind::Unknown, 1};
  EXPECT_EXIT(app::apply_frame_shadow(shell), ::testing::ExitedWithCode(101), "Unsupported platform!");
}

}  // namespace
}  // namespace velmora
