#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/modules/read.hpp"
#include "config/app_config.hpp"
#include "platform/window_command.hpp"

namespace velmora::bridge::modules {

// Window sizes and positions are 16-bit quantities on X11; values outside are refused rather than
// wrapped.
inline constexpr double max_window_extent = 32767;
inline constexpr double min_window_coordinate = -32768;

// A page's name for a window command, and the command it stands for with an empty argument, which
// the reader fills in from the page's payload.
struct WindowCommandName {
  std::string_view name;
  platform::WindowCommand command;
};

// Every window command name pages may send, in the pages' order.
extern const std::array<WindowCommandName, 54> window_command_names;

// The page's name for the operation `command` carries out, whatever its argument; empty for none.
std::string_view window_command_name(const platform::WindowCommand& command);

// A page's title as the window shows it: a NUL, which would end the title early, shows as U+FFFD, and a
// title longer than the window system should carry is cut between characters and ends in an ellipsis.
std::string window_title(std::string_view text);

// Reads `{type, payload}` into a command for the window.
Read<platform::WindowCommand> read_window_command(const nlohmann::json& cmd);

// Reads a window definition with the field names of the built-in window records.
Read<config::WindowConfig> read_window_record(const nlohmann::json& options);

// The JSON shape of a window operation's answer.
nlohmann::json answer_json(const platform::WindowValue& value);

}  // namespace velmora::bridge::modules
