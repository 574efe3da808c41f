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

// The operations a window carries out for pages, one per page command, in the pages' order.
// The two maximize toggles are composed by the caller from IsMaximized, IsResizable, Maximize and
// Unmaximize, so that every backend toggles the same way.
enum class WindowOp {
  ScaleFactor, InnerPosition, OuterPosition, InnerSize, OuterSize, IsFullscreen, IsMinimized, IsMaximized,
  IsFocused, IsDecorated, IsResizable, IsMaximizable, IsMinimizable, IsClosable, IsVisible, Title,
  CurrentMonitor, PrimaryMonitor, AvailableMonitors, Theme,
  Center, RequestUserAttention, SetResizable, SetMaximizable, SetMinimizable, SetClosable, SetTitle, Maximize,
  Unmaximize, ToggleMaximize, Minimize, Unminimize, Show, Hide, Close, SetDecorations, SetAlwaysOnTop,
  SetContentProtected, SetSize, SetMinSize, SetMaxSize, SetPosition, SetFullscreen, SetFocus, SetIcon,
  SetSkipTaskbar, SetCursorGrab, SetCursorVisible, SetCursorIcon, SetCursorPosition, SetIgnoreCursorEvents,
  StartDragging, Print, ToggleMaximizeIfResizable,
};

// One operation with its argument; only the member the operation reads is set.
struct WindowCommand {
  WindowOp op = WindowOp::ScaleFactor;
  bool flag = false;                           // the boolean setters
  std::string text;                            // SetTitle
  std::optional<SizeArgument> size;            // SetSize; SetMinSize and SetMaxSize (none: no limit)
  std::optional<PositionArgument> position;    // SetPosition, SetCursorPosition
  std::optional<AttentionKind> attention;      // RequestUserAttention (none: stop asking)
  std::optional<Icon> icon;                    // SetIcon
  CursorIcon cursor = CursorIcon::Default;     // SetCursorIcon
};

// What an operation answers: nothing for setters and actions, the getter's value otherwise.
using WindowValue = std::variant<std::monostate, bool, double, std::string, PhysicalSize, PhysicalPosition,
                                 std::optional<Monitor>, std::vector<Monitor>, Theme>;

}  // namespace velmora::platform
