#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// The page's answer function, which the document scripts define and every reply script calls.
inline constexpr std::string_view reply_function_name = "__APPSHELL_REPLY__";

// JSON text above this length is handed to JSON.parse as a string rather than as a literal.
inline constexpr std::size_t reply_literal_limit = 10240;
// The wrapped form is used only up to this length (2^30 - 3).
inline constexpr std::size_t reply_wrapped_limit = 1073741821;

// The value as the reply script embeds it: compact JSON, or JSON.parse('...') for large objects and arrays.
std::string embed_json(const std::string& json_text);

// The script that hands the value to window["_<id>"] through the page's answer function, which warns
// when that callback is gone.
std::string reply_script(std::uint64_t callback_id, const std::string& json_text);

}  // namespace velmora::bridge
