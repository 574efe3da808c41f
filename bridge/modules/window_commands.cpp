#include "bridge/modules/window_commands.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"

namespace velmora::bridge::modules {

using platform::WindowOp;

const std::array<WindowCommandName, 54> window_command_names = {{
    {"scaleFactor", WindowOp::ScaleFactor, PayloadKind::None},
    {"innerPosition", WindowOp::InnerPosition, PayloadKind::None},
    {"outerPosition", WindowOp::OuterPosition, PayloadKind::None},
    {"innerSize", WindowOp::InnerSize, PayloadKind::None},
    {"outerSize", WindowOp::OuterSize, PayloadKind::None},
    {"isFullscreen", WindowOp::IsFullscreen, PayloadKind::None},
    {"isMinimized", WindowOp::IsMinimized, PayloadKind::None},
    {"isMaximized", WindowOp::IsMaximized, PayloadKind::None},
    {"isFocused", WindowOp::IsFocused, PayloadKind::None},
    {"isDecorated", WindowOp::IsDecorated, PayloadKind::None},
    {"isResizable", WindowOp::IsResizable, PayloadKind::None},
    {"isMaximizable", WindowOp::IsMaximizable, PayloadKind::None},
    {"isMinimizable", WindowOp::IsMinimizable, PayloadKind::None},
    {"isClosable", WindowOp::IsClosable, PayloadKind::None},
    {"isVisible", WindowOp::IsVisible, PayloadKind::None},
    {"title", WindowOp::Title, PayloadKind::None},
    {"currentMonitor", WindowOp::CurrentMonitor, PayloadKind::None},
    {"primaryMonitor", WindowOp::PrimaryMonitor, PayloadKind::None},
    {"availableMonitors", WindowOp::AvailableMonitors, PayloadKind::None},
    {"theme", WindowOp::Theme, PayloadKind::None},
    {"center", WindowOp::Center, PayloadKind::None},
    {"requestUserAttention", WindowOp::RequestUserAttention, PayloadKind::Attention},
    {"setResizable", WindowOp::SetResizable, PayloadKind::Bool},
    {"setMaximizable", WindowOp::SetMaximizable, PayloadKind::Bool},
    {"setMinimizable", WindowOp::SetMinimizable, PayloadKind::Bool},
    {"setClosable", WindowOp::SetClosable, PayloadKind::Bool},
    {"setTitle", WindowOp::SetTitle, PayloadKind::Title},
    {"maximize", WindowOp::Maximize, PayloadKind::None},
    {"unmaximize", WindowOp::Unmaximize, PayloadKind::None},
    {"toggleMaximize", WindowOp::ToggleMaximize, PayloadKind::None},
    {"minimize", WindowOp::Minimize, PayloadKind::None},
    {"unminimize", WindowOp::Unminimize, PayloadKind::None},
    {"show", WindowOp::Show, PayloadKind::None},
    {"hide", WindowOp::Hide, PayloadKind::None},
    {"close", WindowOp::Close, PayloadKind::None},
    {"setDecorations", WindowOp::SetDecorations, PayloadKind::Bool},
    {"setAlwaysOnTop", WindowOp::SetAlwaysOnTop, PayloadKind::Bool},
    {"setContentProtected", WindowOp::SetContentProtected, PayloadKind::Bool},
    {"setSize", WindowOp::SetSize, PayloadKind::Size},
    {"setMinSize", WindowOp::SetMinSize, PayloadKind::OptionalSize},
    {"setMaxSize", WindowOp::SetMaxSize, PayloadKind::OptionalSize},
    {"setPosition", WindowOp::SetPosition, PayloadKind::Position},
    {"setFullscreen", WindowOp::SetFullscreen, PayloadKind::Bool},
    {"setFocus", WindowOp::SetFocus, PayloadKind::None},
    {"setIcon", WindowOp::SetIcon, PayloadKind::Icon},
    {"setSkipTaskbar", WindowOp::SetSkipTaskbar, PayloadKind::Bool},
    {"setCursorGrab", WindowOp::SetCursorGrab, PayloadKind::Bool},
    {"setCursorVisible", WindowOp::SetCursorVisible, PayloadKind::Bool},
    {"setCursorIcon", WindowOp::SetCursorIcon, PayloadKind::Cursor},
    {"setCursorPosition", WindowOp::SetCursorPosition, PayloadKind::Position},
    {"setIgnoreCursorEvents", WindowOp::SetIgnoreCursorEvents, PayloadKind::Bool},
    {"startDragging", WindowOp::StartDragging, PayloadKind::None},
    {"print", WindowOp::Print, PayloadKind::None},
    {"__toggleMaximize", WindowOp::ToggleMaximizeIfResizable, PayloadKind::None},
}};

namespace {

using platform::CursorIcon;

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// An icon larger than this on either side is refused; no window system shows one so large.
constexpr std::uint32_t max_icon_side = 1024;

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
    if (low >= 0) {
      number = TRY(u32_value(*value));
    } else {
      number = TRY(i32_value(*value));
    }
  } else {
    number = TRY(f64_value(*value));
  }
  if (!std::isfinite(number) || number < low || number > high) {
    return tl::unexpected(
        fmt::format("invalid value: {}, expected {} from {} to {}", describe(*value), name, low, high));
  }
  return number;
}

Read<platform::SizeArgument> size_argument(const nlohmann::json& argument) {
  auto unit = TRY(unit_of(argument, "a size"));
  auto data = TRY(field(argument, "data"));
  TRY(object_of(*data, "a size"));
  // Below one pixel a logical size would round to nothing.
  auto width = TRY(coordinate(*data, "width", unit, 1, max_window_extent));
  auto height = TRY(coordinate(*data, "height", unit, 1, max_window_extent));
  return platform::SizeArgument{unit, width, height};
}

Read<platform::PositionArgument> position_argument(const nlohmann::json& argument) {
  auto unit = TRY(unit_of(argument, "a position"));
  auto data = TRY(field(argument, "data"));
  TRY(object_of(*data, "a position"));
  auto x = TRY(coordinate(*data, "x", unit, min_window_coordinate, max_window_extent));
  auto y = TRY(coordinate(*data, "y", unit, min_window_coordinate, max_window_extent));
  return platform::PositionArgument{unit, x, y};
}

Read<std::optional<platform::AttentionKind>> attention_argument(const nlohmann::json& argument) {
  using Result = std::optional<platform::AttentionKind>;
  if (argument.is_null()) return Result();
  TRY(object_of(argument, "a user attention type"));
  auto type = TRY(variant(argument, "type", {"Critical", "Informational"}));
  return Result(type == "Critical" ? platform::AttentionKind::Critical : platform::AttentionKind::Informational);
}

Read<platform::Icon> icon_argument(const nlohmann::json& argument) {
  TRY(object_of(argument, "a window icon"));
  auto icon = TRY(field(argument, "icon"));
  const nlohmann::json& value = *icon;
  // Only {rgba, width, height} is an icon here; file paths and encoded images are not read.
  const char* no_match = "data did not match any variant of untagged enum Icon";
  if (!value.is_object() || !value.contains("rgba") || !value.contains("width") || !value.contains("height")) {
    return tl::unexpected(no_match);
  }
  auto width = u32_value(value["width"]);
  auto height = u32_value(value["height"]);
  if (!width || !height || !value["rgba"].is_array()) return tl::unexpected(no_match);
  if (*width == 0 || *height == 0 || *width > max_icon_side || *height > max_icon_side) {
    return tl::unexpected(fmt::format("invalid value: icon of {} × {} pixels, expected sides from 1 to {}",
                                            *width, *height, max_icon_side));
  }
  const nlohmann::json& rgba = value["rgba"];
  const std::uint64_t expected = std::uint64_t{*width} * *height * 4;
  if (rgba.size() != expected) {
    return tl::unexpected(
        fmt::format("invalid length {}, expected {} bytes for {} × {} pixels", rgba.size(), expected, *width, *height));
  }
  platform::Icon result{{}, *width, *height};
  result.rgba.reserve(rgba.size());
  for (const auto& byte : rgba) {
    auto value = u32_value(byte);
    if (!value && !byte.is_number_integer()) {
      return tl::unexpected(fmt::format("invalid type: {}, expected u8", describe(byte)));
    }
    if (!value || *value > 255) return tl::unexpected(fmt::format("invalid value: {}, expected u8", describe(byte)));
    result.rgba.push_back(static_cast<std::uint8_t>(*value));
  }
  return result;
}

CursorIcon cursor_of(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [text, icon] : cursor_names) {
    if (text == name) return icon;
  }
  return CursorIcon::Default;
}

const WindowCommandName* find_command(const std::string& type) {
  for (const auto& command : window_command_names) {
    if (command.name == type) return &command;
  }
  return nullptr;
}

Read<platform::WindowCommand> with_payload(platform::WindowCommand command, PayloadKind kind,
                                           const nlohmann::json& payload) {
  std::optional<std::string> failure;
  switch (kind) {
    case PayloadKind::None:
      break;
    case PayloadKind::Bool:
      failure = store(bool_value(payload), command.flag);
      break;
    case PayloadKind::Title:
      failure = store(string_value(payload).map(window_title), command.text);
      break;
    case PayloadKind::OptionalSize:
      if (payload.is_null()) break;
      [[fallthrough]];
    case PayloadKind::Size:
      failure = store(size_argument(payload), command.size);
      break;
    case PayloadKind::Position:
      failure = store(position_argument(payload), command.position);
      break;
    case PayloadKind::Attention:
      failure = store(attention_argument(payload), command.attention);
      break;
    case PayloadKind::Icon:
      failure = store(icon_argument(payload), command.icon);
      break;
    case PayloadKind::Cursor:
      failure = store(string_value(payload).map(cursor_of), command.cursor);
      break;
  }
  if (failure) return tl::unexpected(std::move(*failure));
  return command;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& command : window_command_names) names.push_back(command.name);
  return names;
}

}  // namespace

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
  const auto nuls = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0'));
  const std::size_t shown_size = text.size() + nuls * (replacement_character.size() - 1);
  if (shown_size <= limits::max_title_bytes) return shown(text);
  // Only the head that can be shown is copied, however long the page's text.
  const std::size_t room = limits::max_title_bytes - ellipsis.size();
  std::string title = shown(text.substr(0, utf8_cut(text, room)));
  title.resize(utf8_cut(title, room));
  title += ellipsis;
  return title;
}

Read<platform::WindowCommand> read_window_command(const nlohmann::json& cmd) {
  TRY(object_of(cmd, "internally tagged enum WindowManagerCmd"));
  auto type = TRY(string_field(cmd, "type"));
  const WindowCommandName* command = find_command(type);
  if (!command) {
    static const std::vector<std::string_view> names = command_names();
    return tl::unexpected(unknown_variant(type, names));
  }
  platform::WindowCommand result;
  result.op = command->op;
  if (command->payload == PayloadKind::None) return result;
  const auto payload = cmd.find("payload");
  const bool may_be_absent = command->payload == PayloadKind::OptionalSize || command->payload == PayloadKind::Attention;
  if (payload == cmd.end()) {
    if (may_be_absent) return result;
    return tl::unexpected(std::string("missing field `payload`"));
  }
  return with_payload(std::move(result), command->payload, *payload);
}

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
      nlohmann::json list = nlohmann::json::array();
      for (const auto& m : ms) list.push_back(monitor(m));
      return list;
    }
    nlohmann::json operator()(platform::Theme t) const { return t == platform::Theme::Dark ? "dark" : "light"; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace velmora::bridge::modules
