#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::platform {

// Sizes and positions in device pixels.
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A size or position as a page gives it: in device pixels, or in logical pixels that the window's
// scale factor turns into device pixels.
enum class Unit { Physical, Logical };
struct SizeArgument {
  Unit unit = Unit::Physical;
  double width = 0;
  double height = 0;
};
struct PositionArgument {
  Unit unit = Unit::Physical;
  double x = 0;
  double y = 0;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 1;
};

enum class AttentionKind { Critical, Informational };

// Four bytes per pixel, row by row; the reader has checked that the sizes agree.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class CursorIcon {
  Default, Crosshair, Hand, Arrow, Move, Text, Wait, Help, Progress, NotAllowed, ContextMenu, Cell,
  VerticalText, Alias, Copy, NoDrop, Grab, Grabbing, AllScroll, ZoomIn, ZoomOut, EResize, NResize,
  NeResize, NwResize, SResize, SeResize, SwResize, WResize, EwResize, NsResize, NeswResize, NwseResize,
  ColResize, RowResize,
};

enum class Theme { Light, Dark };

// Questions a window answers about itself, in the pages' order; they change nothing.
enum class WindowQuery {
  ScaleFactor, InnerPosition, OuterPosition, InnerSize, OuterSize, IsFullscreen, IsMinimized, IsMaximized,
  IsFocused, IsDecorated, IsResizable, IsMaximizable, IsMinimizable, IsClosable, IsVisible, Title,
  CurrentMonitor, PrimaryMonitor, AvailableMonitors, Theme,
};

// Changes that take no argument. The two maximize toggles are composed by the caller from the
// IsMaximized and IsResizable queries and Maximize and Unmaximize, so that every backend toggles the
// same way.
enum class WindowAction {
  Center, Maximize, Unmaximize, ToggleMaximize, Minimize, Unminimize, Show, Hide, Close, SetFocus,
  StartDragging, Print, ToggleMaximizeIfResizable,
};

// The window's on/off settings a page may turn.
enum class WindowSwitch {
  Resizable, Maximizable, Minimizable, Closable, Decorations, AlwaysOnTop, ContentProtected, Fullscreen,
  SkipTaskbar, CursorGrab, CursorVisible, IgnoreCursorEvents,
};
struct SetSwitch {
  WindowSwitch which = WindowSwitch::Resizable;
  bool on = false;
};

struct SetTitle {
  std::string text;
};

struct SetSize {
  SizeArgument size;
};

enum class SizeBound { Min, Max };
struct SetSizeBound {
  SizeBound which = SizeBound::Min;
  std::optional<SizeArgument> size;  // none: no bound
};

// What a position moves: the window, or the pointer inside the window.
enum class Moved { Window, Pointer };
struct SetPosition {
  Moved what = Moved::Window;
  PositionArgument position;
};

struct RequestAttention {
  std::optional<AttentionKind> kind;  // none: stop asking
};

struct SetIcon {
  Icon icon;
};

struct SetCursorIcon {
  CursorIcon cursor = CursorIcon::Default;
};

// One page command for a window, with exactly the argument it takes: a question, or a change.
using WindowCommand = std::variant<WindowQuery, WindowAction, SetSwitch, SetTitle, SetSize, SetSizeBound,
                                   SetPosition, RequestAttention, SetIcon, SetCursorIcon>;

// What an operation answers: nothing for setters and actions, the getter's value otherwise.
using WindowValue = std::variant<std::monostate, bool, double, std::string, PhysicalSize, PhysicalPosition,
                                 std::optional<Monitor>, std::vector<Monitor>, Theme>;

}  // namespace velmora::platform
