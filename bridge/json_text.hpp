#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// JSON text as nlohmann's writer gives it with dump(-1, ' ', false, replace): compact, UTF-8 kept, each
// invalid byte sequence as U+FFFD. Written with one pass over each string, copying the runs that need no
// escape whole, and without recursion; page payloads of megabytes go through here.
void append_json_string(std::string& out, std::string_view text);
std::string json_text(const nlohmann::json& value);

}  // namespace velmora::bridge
