#include "bridge/reply.hpp"

#include <string_view>

namespace velmora::bridge {

namespace {
// The warning as a JSON string literal, around the callback id. No character of either part needs an
// escape in JSON, so the literal is the text between double quotes.
constexpr std::string_view warning_head = "\"[APPSHELL] Couldn't find callback id ";
constexpr std::string_view warning_tail =
    " in window. This happens when the page is reloaded while the shell is still running an asynchronous "
    "operation.\"";
// One expression rather than a function: the web process compiles a fresh script for every answer, and
// an expression is about half the work of a function expression and its call. `void` keeps the
// callback's return value from being sent back to the shell as the script's result.
constexpr std::string_view script_head = "void(window[\"_";
constexpr std::string_view script_test = "\"]?window[\"_";
constexpr std::string_view script_call = "\"](";
constexpr std::string_view script_warn = "):console.warn(";
constexpr std::string_view script_tail = "));";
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
  script.reserve(script_head.size() + script_test.size() + script_call.size() + script_warn.size() +
                 warning_head.size() + warning_tail.size() + script_tail.size() + 3 * id.size() + value.size());
  script.append(script_head).append(id).append(script_test).append(id).append(script_call).append(value);
  script.append(script_warn);
  script.append(warning_head).append(id).append(warning_tail).append(script_tail);
  return script;
}

}  // namespace velmora::bridge
