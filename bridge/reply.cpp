#include "bridge/reply.hpp"

#include <algorithm>
#include <utility>

namespace velmora::bridge {

namespace {
// The page compiles every reply script as a script of its own, at a cost that grows with the script's
// length; the script is therefore one short call of the answer function, which looks the callback up
// and warns when it is gone.
constexpr std::string_view script_open = "(\"";
constexpr std::string_view script_value = "\",";
constexpr std::string_view script_tail = ");";
constexpr std::string_view wrapped_open = "JSON.parse('";
constexpr std::string_view wrapped_tail = "')";
}  // namespace

bool parsed_by_page(const std::string& json_text) {
  if (json_text.size() <= reply_literal_limit || (json_text.front() != '{' && json_text.front() != '[')) return false;
  // Escaping adds at most one backslash per character: only a text past half the limit has its escapes counted.
  const std::size_t fixed = wrapped_open.size() + wrapped_tail.size();
  if (json_text.size() <= (reply_wrapped_limit - fixed) / 2) return true;
  const auto escaped = static_cast<std::size_t>(
      std::count_if(json_text.begin(), json_text.end(), [](char c) { return c == '\\' || c == '\''; }));
  return fixed + json_text.size() + escaped <= reply_wrapped_limit;
}

// Runs once per answer: put together by appending, without a formatter or a JSON encoder.
std::string reply_script(std::uint64_t callback_id, const std::string& json_text) {
  const std::string id = std::to_string(callback_id);
  std::string script;
  script.reserve(reply_function_name.size() + script_open.size() + id.size() + script_value.size() +
                 json_text.size() + script_tail.size());
  script.append(reply_function_name).append(script_open).append(id).append(script_value).append(json_text);
  script.append(script_tail);
  return script;
}

void send_reply(platform::Window& window, std::uint64_t callback_id, std::string json_text) {
  if (!parsed_by_page(json_text)) return window.run_script(reply_script(callback_id, json_text));
  platform::FunctionCall call{std::string(reply_call_body), {}};
  call.arguments.reserve(2);
  call.arguments.emplace_back("id", std::to_string(callback_id));
  // Moved, not listed in braces: an initializer list would copy the text.
  call.arguments.emplace_back("json", std::move(json_text));
  window.run_function(std::move(call));
}

}  // namespace velmora::bridge
