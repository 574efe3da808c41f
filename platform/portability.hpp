#pragma once

#include <optional>
#include <string_view>

#include "platform/window_command.hpp"

namespace velmora::platform {

// The windowing systems a backend may find itself on.
enum class WindowSystem { X11, Wayland, Other };

// When a command runs into a limit: whatever it asks, or only when it asks for something (a flag set,
// an attention request); clearing a flag asks for the state the window is in anyway.
enum class LimitWhen { Always, WhenSet };

// A window command that a windowing system does not let a program carry out, and the text a page gets
// in place of a success that would have done nothing.
struct PortabilityLimit {
  WindowSystem system;
  WindowOp op;
  LimitWhen when;
  std::string_view text;
};

inline constexpr std::string_view cannot_place =
    "Wayland does not let a program place its windows: the compositor decides where they go";
inline constexpr std::string_view cannot_keep_above =
    "Wayland does not let a program keep its windows above others";
inline constexpr std::string_view cannot_skip_taskbar =
    "Wayland does not let a program keep its windows out of the task bar";
inline constexpr std::string_view cannot_warp_pointer = "Wayland does not let a program move the pointer";
inline constexpr std::string_view cannot_ask_attention =
    "Wayland does not let a program ask for the user's attention";
inline constexpr std::string_view wayland_cannot_protect =
    "Wayland does not let a program keep its windows out of screen captures";
inline constexpr std::string_view x11_cannot_protect =
    "X11 does not let a program keep its windows out of screen captures";

inline constexpr PortabilityLimit portability_limits[] = {
    {WindowSystem::Wayland, WindowOp::SetPosition, LimitWhen::Always, cannot_place},
    {WindowSystem::Wayland, WindowOp::Center, LimitWhen::Always, cannot_place},
    {WindowSystem::Wayland, WindowOp::SetAlwaysOnTop, LimitWhen::WhenSet, cannot_keep_above},
    {WindowSystem::Wayland, WindowOp::SetSkipTaskbar, LimitWhen::WhenSet, cannot_skip_taskbar},
    {WindowSystem::Wayland, WindowOp::SetCursorPosition, LimitWhen::Always, cannot_warp_pointer},
    {WindowSystem::Wayland, WindowOp::RequestUserAttention, LimitWhen::WhenSet, cannot_ask_attention},
    {WindowSystem::Wayland, WindowOp::SetContentProtected, LimitWhen::WhenSet, wayland_cannot_protect},
    {WindowSystem::X11, WindowOp::SetContentProtected, LimitWhen::WhenSet, x11_cannot_protect},
};

// The limit that stops this command on this windowing system, if there is one. Any thread.
inline std::optional<std::string_view> portability_limit(WindowSystem system, const WindowCommand& command) {
  const bool sets = command.flag || command.attention.has_value();
  for (const auto& limit : portability_limits) {
    if (limit.system == system && limit.op == command.op && (limit.when == LimitWhen::Always || sets)) {
      return limit.text;
    }
  }
  return std::nullopt;
}

}  // namespace velmora::platform
