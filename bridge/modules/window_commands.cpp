/*
 * Turns a window command sent as JSON into a platform::WindowCommand, and a window's result back
 * into JSON. Naming rests on one table, window_command_names: read_window_command finds a row by
 * name, takes its command as a starting value and, where an argument is needed, visits it with
 * ArgumentReader, which reads the payload into a copy. window_command_name searches the same table
 * by operation and ignores arguments. Nothing here acts on a window, and the first check that
 * fails ends a read with its text.
 */
#include "bridge/modules/window_commands.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"

namespace velmora::bridge::modules {

using platform::Moved;
using platform::SizeBound;
using platform::WindowAction;
using platform::WindowQuery;
using platform::WindowSwitch;

// Each row pairs a name with a command to start from. The false and empty arguments are
// placeholders for ArgumentReader to replace, but setMinSize, setMaxSize and requestUserAttention
// go out as written here when no payload comes, so their defaults carry meaning. The array size
// counts the rows and changes with them. same_operation must tell any two rows apart, or
// window_command_name gives the earlier name for both.
const std::array<WindowCommandName, 54> window_command_names = {{
    {"scaleFactor", WindowQuery::ScaleFactor},
    {"innerPosition", WindowQuery::InnerPosition},
    {"outerPosition", WindowQuery::OuterPosition},
    {"innerSize", WindowQuery::InnerSize},
    {"outerSize", WindowQuery::OuterSize},
    {"isFullscreen", WindowQuery::IsFullscreen},
    {"isMinimized", WindowQuery::IsMinimized},
    {"isMaximized", WindowQuery::IsMaximized},
    {"isFocused", WindowQuery::IsFocused},
    {"isDecorated", WindowQuery::IsDecorated},
    {"isResizable", WindowQuery::IsResizable},
    {"isMaximizable", WindowQuery::IsMaximizable},
    {"isMinimizable", WindowQuery::IsMinimizable},
    {"isClosable", WindowQuery::IsClosable},
    {"isVisible", WindowQuery::IsVisible},
    {"title", WindowQuery::Title},
    {"currentMonitor", WindowQuery::CurrentMonitor},
    {"primaryMonitor", WindowQuery::PrimaryMonitor},
    {"availableMonitors", WindowQuery::AvailableMonitors},
    {"theme", WindowQuery::Theme},
    {"center", WindowAction::Center},
    {"requestUserAttention", platform::RequestAttention{}},
    {"setResizable", platform::SetSwitch{WindowSwitch::Resizable, false}},
    {"setMaximizable", platform::SetSwitch{WindowSwitch::Maximizable, false}},
    {"setMinimizable", platform::SetSwitch{WindowSwitch::Minimizable, false}},
    {"setClosable", platform::SetSwitch{WindowSwitch::Closable, false}},
    {"setTitle", platform::SetTitle{}},
    {"maximize", WindowAction::Maximize},
    {"unmaximize", WindowAction::Unmaximize},
    {"toggleMaximize", WindowAction::ToggleMaximize},
    {"minimize", WindowAction::Minimize},
    {"unminimize", WindowAction::Unminimize},
    {"show", WindowAction::Show},
    {"hide", WindowAction::Hide},
    {"close", WindowAction::Close},
    {"setDecorations", platform::SetSwitch{WindowSwitch::Decorations, false}},
    {"setAlwaysOnTop", platform::SetSwitch{WindowSwitch::AlwaysOnTop, false}},
    {"setContentProtected", platform::SetSwitch{WindowSwitch::ContentProtected, false}},
    {"setSize", platform::SetSize{}},
    {"setMinSize", platform::SetSizeBound{SizeBound::Min, std::nullopt}},
    {"setMaxSize", platform::SetSizeBound{SizeBound::Max, std::nullopt}},
    {"setPosition", platform::SetPosition{Moved::Window, {}}},
    {"setFullscreen", platform::SetSwitch{WindowSwitch::Fullscreen, false}},
    {"setFocus", WindowAction::SetFocus},
    {"setIcon", platform::SetIcon{}},
    {"setSkipTaskbar", platform::SetSwitch{WindowSwitch::SkipTaskbar, false}},
    {"setCursorGrab", platform::SetSwitch{WindowSwitch::CursorGrab, false}},
    {"setCursorVisible", platform::SetSwitch{WindowSwitch::CursorVisible, false}},
    {"setCursorIcon", platform::SetCursorIcon{}},
    {"setCursorPosition", platform::SetPosition{Moved::Pointer, {}}},
    {"setIgnoreCursorEvents", platform::SetSwitch{WindowSwitch::IgnoreCursorEvents, false}},
    {"startDragging", WindowAction::StartDragging},
    {"print", WindowAction::Print},
    {"__toggleMaximize", WindowAction::ToggleMaximizeIfResizable},
}};

namespace {

using platform::CursorIcon;

// This mark and the ellipsis take three bytes each in UTF-8, and window_title counts with their
// sizes.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// An icon larger than this on either side is refused; no window system shows one so large.
constexpr std::uint32_t max_icon_side = 1024;

// The names are all lower case because cursor_of lowers the page's text before comparing; an entry
// with a capital would never match.
constexpr std::pair<std::string_view, CursorIcon> cursor_names[] = {
    {"default", CursorIcon::Default}, {"crosshair", CursorIcon::Crosshair}, {"hand", CursorIcon::Hand},
    {"arrow", CursorIcon::Arrow}, {"move", CursorIcon::Move}, {"text", CursorIcon::Text},
    {"wait", CursorIcon::Wait}, {"help", CursorIcon::Help}, {"progress", CursorIcon::Progress},
    {"notallowed", CursorIcon::NotAllowed}, {"contextmenu", CursorIcon::ContextMenu}, {"cell", CursorIcon::Cell},
    {"verticaltext", CursorIcon::VerticalText}, {"alias", CursorIcon::Alias}, {"copy", CursorIcon::Copy},
    {"nodrop", CursorIcon::NoDrop}, {"grab", CursorIcon::Grab}, {"grabbing", CursorIcon::Grabbing},
    {"allscroll", CursorIcon::AllScroll}, {"zoomin", CursorIcon::ZoomIn}, {"zoomout", CursorIcon::ZoomOut},
    {"eresize", CursorIcon::EResize}, {"nresize", CursorIcon::NResize}, {"neresize", CursorIcon::NeResize},
    {"nwresize", CursorIcon::NwResize}, {"sresize", CursorIcon::SResize}, {"seresize", CursorIcon::SeResize},
    {"swresize", CursorIcon::SwResize}, {"wresize", CursorIcon::WResize}, {"ewresize", CursorIcon::EwResize},
    {"nsresize", CursorIcon::NsResize}, {"neswresize", CursorIcon::NeswResize},
    {"nwseresize", CursorIcon::NwseResize}, {"colresize", CursorIcon::ColResize},
    {"rowresize", CursorIcon::RowResize},
};

// variant lets only the two names through, so whatever is not Physical at the end is Logical.
Read<platform::Unit> unit_of(const nlohmann::json& argument, std::string_view what) {
  TRY(object_of(argument, what));
  auto type = TRY(variant(argument, "type", {"Physical", "Logical"}));
  return type == "Physical" ? platform::Unit::Physical : platform::Unit::Logical;
}

// One coordinate of `data`: a u32 or i32 for physical values, any number for logical ones, inside
// [low, high].
Read<double> coordinate(const nlohmann::json& data, std::string_view name, platform::Unit unit, double low,
                        double high) {
  auto value = TRY(field(data, name));
  double number = 0;
  if (unit == platform::Unit::Physical) {
    // The lower bound picks the integer type: sizes start at 1 and are read as u32, while a range
    // reaching below zero needs i32. A fraction such as 10.5 fails as a physical value and can
    // pass as a logical one.
    if (low >= 0) {
      number = TRY(u32_value(*value));
    } else {
      number = TRY(i32_value(*value));
    }
  } else {
    number = TRY(f64_value(*value));
  }
  // Both ends of the range are allowed. With low at 1, a physical width of 0 is a good u32 but is
  // refused here, as is a logical 0.5.
  if (!std::isfinite(number) || number < low || number > high) {
    return tl::unexpected(
        fmt::format("invalid value: {}, expected {} from {} to {}", describe(*value), name, low, high));
  }
  return number;
}

// Expects a shape such as {"type": "Physical", "data": {"width": 800, "height": 600}}. The unit is
// read first, since it decides which numbers coordinate accepts.
Read<platform::SizeArgument> size_argument(const nlohmann::json& argument) {
  auto unit = TRY(unit_of(argument, "a size"));
  auto data = TRY(field(argument, "data"));
  TRY(object_of(*data, "a size"));
  // Below one pixel a logical size would round to nothing.
  auto width = TRY(coordinate(*data, "width", unit, 1, max_window_extent));
  auto height = TRY(coordinate(*data, "height", unit, 1, max_window_extent));
  return platform::SizeArgument{unit, width, height};
}

// Serves setPosition and setCursorPosition alike, so the window and the pointer share one shape
// and one range.
Read<platform::PositionArgument> position_argument(const nlohmann::json& argument) {
  auto unit = TRY(unit_of(argument, "a position"));
  auto data = TRY(field(argument, "data"));
  TRY(object_of(*data, "a position"));
  auto x = TRY(coordinate(*data, "x", unit, min_window_coordinate, max_window_extent));
  auto y = TRY(coordinate(*data, "y", unit, min_window_coordinate, max_window_extent));
  return platform::PositionArgument{unit, x, y};
}

// There are two layers here: the outer Read fails on a malformed argument, while an empty optional
// inside a good Read is a valid result and stands for null.
Read<std::optional<platform::AttentionKind>> attention_argument(const nlohmann::json& argument) {
  using Result = std::optional<platform::AttentionKind>;
  if (argument.is_null()) return Result();
  TRY(object_of(argument, "a user attention type"));
  auto type = TRY(variant(argument, "type", {"Critical", "Informational"}));
  return Result(type == "Critical" ? platform::AttentionKind::Critical : platform::AttentionKind::Informational);
}

// The checks run from cheap to costly: shape, side lengths, array length, then each byte. No pixel
// is copied before the sizes agree.
Read<platform::Icon> icon_argument(const nlohmann::json& argument) {
  TRY(object_of(argument, "a window icon"));
  auto icon = TRY(field(argument, "icon"));
  const nlohmann::json& value = *icon;
  // Only {rgba, width, height} is an icon here; file paths and encoded images are not read.
  const char* no_match = "data did not match any variant of untagged enum Icon";
  if (!value.is_object() || !value.contains("rgba") || !value.contains("width") || !value.contains("height")) {
    return tl::unexpected(no_match);
  }
  // These failures are not passed on in their own words: a width that is negative or not an
  // integer gives the same text as an absent one. Zero is a good u32 and gets the message about
  // sides below.
  auto width = u32_value(value["width"]);
  auto height = u32_value(value["height"]);
  if (!width || !height || !value["rgba"].is_array()) return tl::unexpected(no_match);
  if (*width == 0 || *height == 0 || *width > max_icon_side || *height > max_icon_side) {
    return tl::unexpected(fmt::format("invalid value: icon of {} × {} pixels, expected sides from 1 to {}",
                                            *width, *height, max_icon_side));
  }
  const nlohmann::json& rgba = value["rgba"];
  // Each pixel takes four entries, so 16 × 16 needs 16 * 16 * 4 = 1024. With sides held to 1024
  // the product is at most 4194304, which also bounds the reserve below.
  const std::uint64_t expected = std::uint64_t{*width} * *height * 4;
  if (rgba.size() != expected) {
    return tl::unexpected(
        fmt::format("invalid length {}, expected {} bytes for {} × {} pixels", rgba.size(), expected, *width, *height));
  }
  platform::Icon result{{}, *width, *height};
  result.rgba.reserve(rgba.size());
  for (const auto& byte : rgba) {
    // u32_value fails for wrong types and for integers out of range, so the integer test separates
    // them: 1.5 or a string gives "invalid type", while -1 and 300 give "invalid value".
    auto value = u32_value(byte);
    if (!value && !byte.is_number_integer()) {
      return tl::unexpected(fmt::format("invalid type: {}, expected u8", describe(byte)));
    }
    if (!value || *value > 255) return tl::unexpected(fmt::format("invalid value: {}, expected u8", describe(byte)));
    result.rgba.push_back(static_cast<std::uint8_t>(*value));
  }
  return result;
}

// Takes the name by value so that the copy can be lowered in place. An unknown name is no error
// but gives the default cursor: "notAllowed" becomes "notallowed" and matches, while "not-allowed"
// does not.
CursorIcon cursor_of(std::string name) {
  // The lambda takes unsigned char because tolower is undefined for most negative values, which
  // bytes above 127 become where char is signed.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [text, icon] : cursor_names) {
    if (text == name) return icon;
  }
  return CursorIcon::Default;
}

// Compares exactly, capitals included, and gives a pointer into the table, or null if no row has
// the name.
const WindowCommandName* find_command(const std::string& type) {
  for (const auto& command : window_command_names) {
    if (command.name == type) return &command;
  }
  return nullptr;
}

// Fills in a command's argument from the page's payload.
struct ArgumentReader {
  // Held by reference, so the reader may be used only while the command's JSON is alive.
  const nlohmann::json& payload;

  Read<platform::WindowCommand> operator()(WindowQuery query) const { return query; }
  Read<platform::WindowCommand> operator()(WindowAction action) const { return action; }
  // Commands come by value, here and below, because the visit runs over a row of the shared table
  // and the change must land on a copy. What the row has already set, such as which switch is
  // meant, stays as it is.
  Read<platform::WindowCommand> operator()(platform::SetSwitch command) const {
    command.on = TRY(bool_value(payload));
    return command;
  }
  // Fails only when the payload is not a string; window_title adjusts long text and NUL bytes.
  Read<platform::WindowCommand> operator()(platform::SetTitle command) const {
    command.text = window_title(TRY(string_value(payload)));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::SetSize command) const {
    command.size = TRY(size_argument(payload));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::SetSizeBound command) const {
    // Null lifts the bound.
    if (!payload.is_null()) command.size = TRY(size_argument(payload));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::SetPosition command) const {
    command.position = TRY(position_argument(payload));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::RequestAttention command) const {
    command.kind = TRY(attention_argument(payload));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::SetIcon command) const {
    command.icon = TRY(icon_argument(payload));
    return command;
  }
  Read<platform::WindowCommand> operator()(platform::SetCursorIcon command) const {
    command.cursor = cursor_of(TRY(string_value(payload)));
    return command;
  }
};

// Queries and plain actions are complete in the table, so a payload sent with them is ignored, not
// refused.
bool takes_payload(const platform::WindowCommand& command) {
  return !std::holds_alternative<WindowQuery>(command) && !std::holds_alternative<WindowAction>(command);
}

// Lifting a size bound and ceasing to ask for attention may be sent without a payload at all.
bool payload_may_be_absent(const platform::WindowCommand& command) {
  return std::holds_alternative<platform::SetSizeBound>(command) ||
         std::holds_alternative<platform::RequestAttention>(command);
}

// The same operation: the same alternative and, where one alternative covers several operations, the
// same one of them.
bool same_operation(const platform::WindowCommand& a, const platform::WindowCommand& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& first) {
        using T = std::decay_t<decltype(first)>;
        // The equal index above means that b holds a T as well, so this get cannot throw.
        const T& second = std::get<T>(b);
        if constexpr (std::is_enum_v<T>) {
          return first == second;
        } else if constexpr (std::is_same_v<T, platform::SetSwitch> || std::is_same_v<T, platform::SetSizeBound>) {
          // Only the selector counts, not the argument: setResizable with true matches the table's
          // row with false, while setResizable and setClosable differ.
          return first.which == second.which;
        } else if constexpr (std::is_same_v<T, platform::SetPosition>) {
          return first.what == second.what;
        } else {
          // Each remaining type has a single row in the table, so the type alone settles the
          // operation. A type that comes to serve several rows needs a branch of its own above.
          return true;
        }
      },
      a);
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& command : window_command_names) names.push_back(command.name);
  return names;
}

}  // namespace

// Makes a page's text fit for a title: NUL bytes become a visible mark, and text that would exceed
// limits::max_title_bytes is shortened and ends in an ellipsis. No text is refused.
std::string window_title(std::string_view text) {
  const auto shown = [](std::string_view part) {
    std::string title;
    title.reserve(part.size());
    for (char c : part) {
      if (c == '\0') {
        title += replacement_character;
      } else {
        title += c;
      }
    }
    return title;
  };
  // The final size is worked out before anything is copied. Each NUL grows from one byte to three,
  // so "a", NUL, "b" is 3 bytes long and needs 3 + 1 * 2 = 5.
  const auto nuls = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0'));
  const std::size_t shown_size = text.size() + nuls * (replacement_character.size() - 1);
  if (shown_size <= limits::max_title_bytes) return shown(text);
  // Only the head that can be shown is copied, however long the page's text.
  const std::size_t room = limits::max_title_bytes - ellipsis.size();
  // Both cuts are needed. The first limits what is copied, but replaced NULs can make that head up
  // to three times as long, and the second brings it back to the room left beside the ellipsis. If
  // room were 9, nine NULs would become 27 bytes and be cut to three marks.
  std::string title = shown(text.substr(0, utf8_cut(text, room)));
  title.resize(utf8_cut(title, room));
  title += ellipsis;
  return title;
}

// Reports the first thing wrong, in this order: not an object, no usable type, an unknown type, an
// absent payload, a bad payload. Success gives a copy, so the table itself never changes.
Read<platform::WindowCommand> read_window_command(const nlohmann::json& cmd) {
  TRY(object_of(cmd, "internally tagged enum WindowManagerCmd"));
  auto type = TRY(string_field(cmd, "type"));
  const WindowCommandName* entry = find_command(type);
  if (!entry) {
    // Built on the first unknown name and kept, since the table is constant.
    static const std::vector<std::string_view> names = command_names();
    return tl::unexpected(unknown_variant(type, names));
  }
  const platform::WindowCommand& command = entry->command;
  if (!takes_payload(command)) return command;
  const auto payload = cmd.find("payload");
  // Absent and null differ. Without a payload, setMinSize returns its row, whose empty size lifts
  // the bound, while setTitle is told that the field is missing. A null payload goes on to
  // ArgumentReader, where setTitle fails on its type instead.
  if (payload == cmd.end()) {
    if (payload_may_be_absent(command)) return command;
    return tl::unexpected(std::string("missing field `payload`"));
  }
  return std::visit(ArgumentReader{*payload}, command);
}

// The reverse of the lookup by name, whatever argument the command carries. A command that matches
// no row gives an empty view.
std::string_view window_command_name(const platform::WindowCommand& command) {
  for (const auto& entry : window_command_names) {
    if (same_operation(entry.command, command)) return entry.name;
  }
  return {};
}

// The type held by the variant picks the JSON form. A result without a value becomes null, and so
// does an optional monitor that is empty.
nlohmann::json answer_json(const platform::WindowValue& value) {
  struct Visitor {
    static nlohmann::json size(const platform::PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
    static nlohmann::json position(const platform::PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
    static nlohmann::json monitor(const platform::Monitor& m) {
      return {{"name", m.name ? nlohmann::json(*m.name) : nlohmann::json(nullptr)},
              {"size", size(m.size)},
              {"position", position(m.position)},
              {"scaleFactor", m.scale_factor}};
    }
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const platform::PhysicalSize& s) const { return size(s); }
    nlohmann::json operator()(const platform::PhysicalPosition& p) const { return position(p); }
    nlohmann::json operator()(const std::optional<platform::Monitor>& m) const {
      return m ? monitor(*m) : nlohmann::json(nullptr);
    }
    nlohmann::json operator()(const std::vector<platform::Monitor>& ms) const {
      // Starts as an array because a default json value is null: without this, an empty list of
      // monitors would reach the page as null instead of [].
      nlohmann::json list = nlohmann::json::array();
      for (const auto& m : ms) list.push_back(monitor(m));
      return list;
    }
    nlohmann::json operator()(platform::Theme t) const { return t == platform::Theme::Dark ? "dark" : "light"; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace velmora::bridge::modules
