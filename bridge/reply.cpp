#include "bridge/reply.hpp"

namespace velmora::bridge {

namespace {
// The page compiles every answer as a script of its own, at a cost that grows with the script's length;
// the answer is therefore one short call of the answer function, which looks the callback up and warns
// when it is gone. The id goes as a string: it may be any 64-bit number, which a JavaScript number would
// round.
constexpr std::string_view script_open = "(\"";
constexpr std::string_view script_value = "\",";
constexpr std::string_view script_tail = ");";
}  // namespace

std::string embed_json(const std::string& json_text) {
  if (json_text.size() > reply_literal_limit && (json_text.front() == '{' || json_text.front() == '[')) {
    std::string wrapped = "JSON.parse('";
    wrapped.reserve(json_text.size() + json_text.size() / 8 + 16);
    for (char c : json_text) {
      if (c == '\\' || c == '\'') wrapped += '\\';
      wrapped += c;
    }
    wrapped += "')";
    if (wrapped.size() <= reply_wrapped_limit) return wrapped;
  }
  return json_text;
}

// Runs once per answer: put together by appending, without a formatter or a JSON encoder.
std::string reply_script(std::uint64_t callback_id, const std::string& json_text) {
  const std::string id = std::to_string(callback_id);
  const std::string value = embed_json(json_text);
  std::string script;
  script.reserve(reply_function_name.size() + script_open.size() + id.size() + script_value.size() + value.size() +
                 script_tail.size());
  script.append(reply_function_name).append(script_open).append(id).append(script_value).append(value);
  script.append(script_tail);
  return script;
}

}  // namespace velmora::bridge
