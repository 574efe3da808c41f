/*
 * Checks which window commands are turned down on Wayland, X11 and Win32. Each row hands a system
 * and a command to portability_limit and expects either the reason for refusing or nullopt when
 * there is no limit. The check takes no window and no connection to a display, so rows for all
 * three systems run on one machine.
 */
#include "platform/portability.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace velmora::platform {
namespace {

struct LimitCase {
  const char* name;
  WindowSystem system;
  WindowCommand command;
  // Compared by its characters, so a refusal must carry the right reason and not just any reason.
  std::optional<std::string_view> expected;
};

// Setting a flag Wayland cannot honour is refused; clearing it asks for what the window already is.
TEST(Portability, RefusesOnlyWhatTheWindowSystemCannotDo) {
  // Many rows differ from a neighbour in one thing only. AlwaysOnTop set to true is refused on
  // Wayland but passes on X11 and Win32; IgnoreCursorEvents set to true passes on X11 but not on
  // Win32. ContentProtected is refused on both Wayland and X11, each with its own reason. A
  // default RequestAttention withdraws the request and passes, while one with a kind does not.
  const LimitCase cases[] = {
      {"wayland place", WindowSystem::Wayland, SetPosition{Moved::Window, {}}, cannot_place},
      {"wayland centre", WindowSystem::Wayland, WindowAction::Center, cannot_place},
      {"wayland keep above", WindowSystem::Wayland, SetSwitch{WindowSwitch::AlwaysOnTop, true}, cannot_keep_above},
      {"wayland stop keeping above", WindowSystem::Wayland, SetSwitch{WindowSwitch::AlwaysOnTop, false}, std::nullopt},
      {"wayland skip task bar", WindowSystem::Wayland, SetSwitch{WindowSwitch::SkipTaskbar, true}, cannot_skip_taskbar},
      {"wayland show in task bar", WindowSystem::Wayland, SetSwitch{WindowSwitch::SkipTaskbar, false}, std::nullopt},
      {"wayland warp", WindowSystem::Wayland, SetPosition{Moved::Pointer, {}}, cannot_warp_pointer},
      {"wayland attention", WindowSystem::Wayland, RequestAttention{AttentionKind::Informational},
       cannot_ask_attention},
      {"wayland stop attention", WindowSystem::Wayland, RequestAttention{}, std::nullopt},
      {"wayland protect", WindowSystem::Wayland, SetSwitch{WindowSwitch::ContentProtected, true},
       wayland_cannot_protect},
      {"wayland resize", WindowSystem::Wayland, SetSize{}, std::nullopt},
      {"wayland drag", WindowSystem::Wayland, WindowAction::StartDragging, std::nullopt},
      {"x11 place", WindowSystem::X11, SetPosition{Moved::Window, {}}, std::nullopt},
      {"x11 keep above", WindowSystem::X11, SetSwitch{WindowSwitch::AlwaysOnTop, true}, std::nullopt},
      {"x11 protect", WindowSystem::X11, SetSwitch{WindowSwitch::ContentProtected, true}, x11_cannot_protect},
      {"x11 unprotect", WindowSystem::X11, SetSwitch{WindowSwitch::ContentProtected, false}, std::nullopt},
      {"x11 pass the pointer", WindowSystem::X11, SetSwitch{WindowSwitch::IgnoreCursorEvents, true}, std::nullopt},
      {"win32 pass the pointer", WindowSystem::Win32, SetSwitch{WindowSwitch::IgnoreCursorEvents, true},
       win32_cannot_pass_pointer},
      {"win32 take the pointer", WindowSystem::Win32, SetSwitch{WindowSwitch::IgnoreCursorEvents, false},
       std::nullopt},
      {"win32 keep above", WindowSystem::Win32, SetSwitch{WindowSwitch::AlwaysOnTop, true}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A mismatch is reported under the row's name and the remaining rows still run.
    EXPECT_EQ(portability_limit(c.system, c.command), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmora::platform
