#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/reply.hpp"

namespace velmora::testing {

// The callback id and value of a reply, read back out of its text.
struct Reply {
  std::uint64_t callback;
  nlohmann::json value;
  // Whether it came as JSON text for the page to parse rather than as a literal of a script.
  bool parsed_by_page = false;
};

// Reads a reply script, or a reply call as the fake window keeps it: (function(id,json){<body>})("<id>","<text>");
inline std::optional<Reply> parse_reply(const std::string& script) {
  std::string call_open = "(function(id,json){";
  call_open.append(bridge::reply_call_body).append("})(");
  if (script.starts_with(call_open) && script.ends_with(");")) {
    std::string list = "[";
    list.append(script, call_open.size(), script.size() - call_open.size() - 2).append("]");
    const auto texts = nlohmann::json::parse(list, nullptr, false);
    if (!texts.is_array() || texts.size() != 2 || !texts[0].is_string() || !texts[1].is_string()) return std::nullopt;
    return Reply{std::stoull(texts[0].get<std::string>()), nlohmann::json::parse(texts[1].get<std::string>()), true};
  }
  static const std::regex form(R"re(^__APPSHELL_REPLY__\("(\d+)",([\s\S]*)\);$)re");
  std::smatch match;
  if (!std::regex_search(script, match, form)) return std::nullopt;
  return Reply{std::stoull(match[1]), nlohmann::json::parse(std::string(match[2]))};
}

}  // namespace velmora::testing
