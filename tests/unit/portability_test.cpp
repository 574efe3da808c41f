#include "platform/portability.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace velmora::platform {
namespace {

struct LimitCase {
  const char* name;
  WindowSystem system;
  WindowOp op;
  bool flag;
  std::optional<AttentionKind> attention;
  std::optional<std::string_view> expected;
};

// Setting a flag Wayland cannot honour is refused; clearing it asks for what the window already is.
TEST(Portability, RefusesOnlyWhatTheWindowSystemCannotDo) {
  const LimitCase cases[] = {
      {"wayland place", WindowSystem::Wayland, WindowOp::SetPosition, false, {}, cannot_place},
      {"wayland centre", WindowSystem::Wayland, WindowOp::Center, false, {}, cannot_place},
      {"wayland keep above", WindowSystem::Wayland, WindowOp::SetAlwaysOnTop, true, {}, cannot_keep_above},
      {"wayland stop keeping above", WindowSystem::Wayland, WindowOp::SetAlwaysOnTop, false, {}, std::nullopt},
      {"wayland skip task bar", WindowSystem::Wayland, WindowOp::SetSkipTaskbar, true, {}, cannot_skip_taskbar},
      {"wayland show in task bar", WindowSystem::Wayland, WindowOp::SetSkipTaskbar, false, {}, std::nullopt},
      {"wayland warp", WindowSystem::Wayland, WindowOp::SetCursorPosition, false, {}, cannot_warp_pointer},
      {"wayland attention", WindowSystem::Wayland, WindowOp::RequestUserAttention, false,
       AttentionKind::Informational, cannot_ask_attention},
      {"wayland stop attention", WindowSystem::Wayland, WindowOp::RequestUserAttention, false, {}, std::nullopt},
      {"wayland protect", WindowSystem::Wayland, WindowOp::SetContentProtected, true, {}, wayland_cannot_protect},
      {"wayland resize", WindowSystem::Wayland, WindowOp::SetSize, false, {}, std::nullopt},
      {"wayland drag", WindowSystem::Wayland, WindowOp::StartDragging, false, {}, std::nullopt},
      {"x11 place", WindowSystem::X11, WindowOp::SetPosition, false, {}, std::nullopt},
      {"x11 keep above", WindowSystem::X11, WindowOp::SetAlwaysOnTop, true, {}, std::nullopt},
      {"x11 protect", WindowSystem::X11, WindowOp::SetContentProtected, true, {}, x11_cannot_protect},
      {"x11 unprotect", WindowSystem::X11, WindowOp::SetContentProtected, false, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    WindowCommand command;
    command.op = c.op;
    command.flag = c.flag;
    command.attention = c.attention;
    EXPECT_EQ(portability_limit(c.system, command), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmora::platform
