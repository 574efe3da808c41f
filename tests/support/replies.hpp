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

// The callback id and JSON text of a reply call as the fake window keeps it:
// (function(id,json){<body>})("<id>","<text>"); nothing for any other script.
struct ReplyCall {
  std::string id;
  std::string text;
};

inline std::optional<ReplyCall> read_reply_call(const std::string& script) {
  std::string call_open = "(function(id,json){";
  call_open.append(bridge::reply_call_body).append("})(");
  if (!script.starts_with(call_open) || !script.ends_with(");")) return std::nullopt;
  std::string list = "[";
  list.append(script, call_open.size(), script.size() - call_open.size() - 2).append("]");
  const auto texts = nlohmann::json::parse(list, nullptr, false);
  if (!texts.is_array() || texts.size() != 2 || !texts[0].is_string() || !texts[1].is_string()) return std::nullopt;
  return ReplyCall{texts[0].get<std::string>(), texts[1].get<std::string>()};
}

// Reads a reply script, or a reply call as the fake window keeps it.
inline std::optional<Reply> parse_reply(const std::string& script) {
  if (const auto call = read_reply_call(script)) {
    return Reply{std::stoull(call->id), nlohmann::json::parse(call->text), true};
  }
  static const std::regex form(R"re(^__APPSHELL_REPLY__\("(\d+)",([\s\S]*)\);$)re");
  std::smatch match;
  if (!std::regex_search(script, match, form)) return std::nullopt;
  return Reply{std::stoull(match[1]), nlohmann::json::parse(std::string(match[2]))};
}

}  // namespace velmora::testing
