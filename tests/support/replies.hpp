#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// The callback id and value of a reply script, read back out of its text.
struct Reply {
  std::uint64_t callback;
  nlohmann::json value;
};

inline std::optional<Reply> parse_reply(const std::string& script) {
  static const std::regex form(R"re(^__APPSHELL_REPLY__\("(\d+)",([\s\S]*)\);$)re");
  std::smatch match;
  if (!std::regex_search(script, match, form)) return std::nullopt;
  std::string value = match[2];
  if (value.starts_with("JSON.parse('")) {
    std::string text;
    for (std::size_t i = 12; i + 2 < value.size(); ++i) {
      if (value[i] == '\\') ++i;
      text += value[i];
    }
    return Reply{std::stoull(match[1]), nlohmann::json::parse(text)};
  }
  return Reply{std::stoull(match[1]), nlohmann::json::parse(value)};
}

}  // namespace velmora::testing
