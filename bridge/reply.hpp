#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell.hpp"

namespace velmora::bridge {

// The page's answer function, which the document scripts define and every reply calls.
inline constexpr std::string_view reply_function_name = "__APPSHELL_REPLY__";
// A large answer goes to the page as JSON text in the argument `json`, with the callback id in `id`, to
// this function body, which parses it exactly as JSON.parse('...') written into a script would.
inline constexpr std::string_view reply_call_body = "__APPSHELL_REPLY__(id, JSON.parse(json));";

// JSON text above this length is handed to JSON.parse as a string rather than as a literal.
inline constexpr std::size_t reply_literal_limit = 10240;
// The parsed form is used only while the text, written as JSON.parse('...') with its backslashes and
// single quotes escaped, is at most this long (2^30 - 3).
inline constexpr std::size_t reply_wrapped_limit = 1073741821;

// Whether the page gets the answer as text for JSON.parse: objects and arrays above the literal limit,
// up to the wrapped limit. Every other answer is a literal of the reply script.
bool parsed_by_page(const std::string& json_text);

// The script that hands the value, written as a literal, to window["_<id>"] through the page's answer
// function, which warns when that callback is gone.
std::string reply_script(std::uint64_t callback_id, const std::string& json_text);

// Hands the answer to the callback in the window's page: a call of the reply body with the text for
// JSON.parse, or the reply script with the literal. The id goes as a string: it may be any 64-bit
// number, which a JavaScript number would round.
void send_reply(platform::Window& window, std::uint64_t callback_id, std::string json_text);

}  // namespace velmora::bridge
