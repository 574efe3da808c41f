#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "platform/window_command.hpp"

namespace velmora::platform {

// The windowing systems a backend may find itself on.
enum class WindowSystem { X11, Wayland, Win32, Other };

// What a command asks of the windowing system that not every system grants a program.
enum class WindowRequest {
  Placement,
  KeepAbove,
  SkipTaskbar,
  PointerWarp,
  Attention,
  CaptureProtection,
  PointerPassThrough,
};

// A request that a windowing system does not let a program make, and the text a page gets in place of
// a success that would have done nothing.
struct PortabilityLimit {
  WindowSystem system;
  WindowRequest request;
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
// Windows passes the pointer through to the windows beneath only a layered window (WS_EX_LAYERED with
// WS_EX_TRANSPARENT; a hit test answered HTTRANSPARENT reaches only windows of the same thread), and a
// layered window shows nothing of a WebView2 web view, which draws through a child window of its own.
inline constexpr std::string_view win32_cannot_pass_pointer =
    "Windows lets the pointer through only a layered window, and a layered window does not show its "
    "WebView2 web view";

inline constexpr PortabilityLimit portability_limits[] = {
    {WindowSystem::Wayland, WindowRequest::Placement, cannot_place},
    {WindowSystem::Wayland, WindowRequest::KeepAbove, cannot_keep_above},
    {WindowSystem::Wayland, WindowRequest::SkipTaskbar, cannot_skip_taskbar},
    {WindowSystem::Wayland, WindowRequest::PointerWarp, cannot_warp_pointer},
    {WindowSystem::Wayland, WindowRequest::Attention, cannot_ask_attention},
    {WindowSystem::Wayland, WindowRequest::CaptureProtection, wayland_cannot_protect},
    {WindowSystem::X11, WindowRequest::CaptureProtection, x11_cannot_protect},
    {WindowSystem::Win32, WindowRequest::PointerPassThrough, win32_cannot_pass_pointer},
};

// What the command asks of the windowing system, if it is something a system may refuse. Turning a
// switch off or ceasing to ask for attention asks for the state the window is in anyway, so it asks
// for nothing. Any thread.
inline std::optional<WindowRequest> request_of(const WindowCommand& command) {
  if (const auto* action = std::get_if<WindowAction>(&command)) {
    if (*action == WindowAction::Center) return WindowRequest::Placement;
  } else if (const auto* move = std::get_if<SetPosition>(&command)) {
    return move->what == Moved::Window ? WindowRequest::Placement : WindowRequest::PointerWarp;
  } else if (const auto* attention = std::get_if<RequestAttention>(&command)) {
    if (attention->kind) return WindowRequest::Attention;
  } else if (const auto* setting = std::get_if<SetSwitch>(&command); setting && setting->on) {
    switch (setting->which) {
      case WindowSwitch::AlwaysOnTop:
        return WindowRequest::KeepAbove;
      case WindowSwitch::SkipTaskbar:
        return WindowRequest::SkipTaskbar;
      case WindowSwitch::ContentProtected:
        return WindowRequest::CaptureProtection;
      case WindowSwitch::IgnoreCursorEvents:
        return WindowRequest::PointerPassThrough;
      default:
        break;
    }
  }
  return std::nullopt;
}

// The limit that stops this command on this windowing system, if there is one. Any thread.
inline std::optional<std::string_view> portability_limit(WindowSystem system, const WindowCommand& command) {
  const auto request = request_of(command);
  if (!request) return std::nullopt;
  for (const auto& limit : portability_limits) {
    if (limit.system == system && limit.request == *request) return limit.text;
  }
  return std::nullopt;
}

}  // namespace velmora::platform
