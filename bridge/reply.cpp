#include "bridge/reply.hpp"

#include <fmt/format.h>

namespace velmora::bridge {

namespace {
constexpr const char* missing_callback_warning =
    "[APPSHELL] Couldn't find callback id {} in window. This happens when the page is reloaded while the "
    "shell is still running an asynchronous operation.";
}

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

std::string reply_script(std::uint64_t callback_id, const std::string& json_text) {
  const std::string warning = nlohmann::json(fmt::format(missing_callback_warning, callback_id)).dump();
  return fmt::format("(function(){{var f=window[\"_{0}\"];if(f){{f({1});}}else{{console.warn({2});}}}})();",
                     callback_id, embed_json(json_text), warning);
}

}  // namespace velmora::bridge
