#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace velmora::bridge {

// The texts the transport script posts for undecorated-window resizing; never parsed as JSON.
inline constexpr std::string_view left_mouse_down_text = "__WEBVIEW_LEFT_MOUSE_DOWN__";
inline constexpr std::string_view mouse_move_text = "__WEBVIEW_MOUSE_MOVE__";

// One request as a page posts it.
struct BridgeMessage {
  std::string cmd;
  std::uint64_t callback = 0;
  std::uint64_t error = 0;
  std::optional<std::string> module;
  // Every other top-level key with its value.
  nlohmann::json payload = nlohmann::json::object();
};

// Reads a posted text; the error is a description of the fault for the page's console.
tl::expected<BridgeMessage, std::string> parse_message(std::string_view text);

// Reads a posted text as parse_message does, to the same envelope or the same error, but keeps nothing
// of the payload: for a page whose requests are refused, which are answered from the envelope alone. It
// allocates nothing for the rest of the text, so that a refused page's message costs about what reading a
// string of its length does, whatever its shape.
tl::expected<BridgeMessage, std::string> parse_envelope(std::string_view text);

// The description of a text longer than a message may be.
std::string too_long_message();

}  // namespace velmora::bridge
