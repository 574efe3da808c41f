#include "bridge/message.hpp"

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/page_text.hpp"
#include "base/try.hpp"
#include "bridge/json_kind.hpp"

namespace velmora::bridge {

namespace {

constexpr const char* cmd_key = "cmd";
constexpr const char* callback_key = "callback";
constexpr const char* error_key = "error";
constexpr const char* module_key = "__appshellModule";
constexpr const char* too_long = "message longer than the limit of {} bytes";
constexpr const char* too_deep = "message nested deeper than {} levels";

// Thrown from the parser's callback to stop at the first array or object past the nesting limit.
struct TooDeep {};

tl::expected<std::uint64_t, std::string> read_id(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return tl::unexpected(fmt::format("missing field `{}`", key));
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer()) {
    return tl::unexpected(fmt::format("invalid value: {}, expected u64", describe(*it)));
  }
  return tl::unexpected(fmt::format("invalid type: {}, expected u64", describe(*it)));
}

}  // namespace

tl::expected<BridgeMessage, std::string> parse_message(std::string_view text) {
  if (text.size() > limits::max_message_bytes) return tl::unexpected(too_long_message());
  // The parser itself does not recurse, but everything that later writes or copies the value does:
  // nesting is cut off while parsing, before any of that can run.
  const auto within_depth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                       event == nlohmann::json::parse_event_t::array_start;
    // `depth` counts the arrays and objects around the one that opens here.
    if (opens && depth >= limits::max_nesting_depth) throw TooDeep{};
    return true;
  };
  nlohmann::json object;
  try {
    object = nlohmann::json::parse(text, within_depth);
  } catch (const TooDeep&) {
    return tl::unexpected(fmt::format(too_deep, limits::max_nesting_depth));
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors and numbers too large for a double (out_of_range) alike.
    // The parser's own words, without the library's exception tag, and with the page text they quote cut.
    std::string what = e.what();
    if (auto tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos) {
      what.erase(0, tag + 2);
    }
    return tl::unexpected(shorten(what));
  }
  if (!object.is_object()) return tl::unexpected(fmt::format("invalid type: {}, expected a message object", describe(object)));

  BridgeMessage message;
  const auto cmd = object.find(cmd_key);
  if (cmd == object.end()) return tl::unexpected(fmt::format("missing field `{}`", cmd_key));
  if (!cmd->is_string()) return tl::unexpected(fmt::format("invalid type: {}, expected a string", describe(*cmd)));
  message.cmd = cmd->get<std::string>();
  auto callback = TRY(read_id(object, callback_key));
  auto error = TRY(read_id(object, error_key));
  message.callback = callback;
  message.error = error;
  if (const auto module = object.find(module_key); module != object.end()) {
    if (!module->is_string()) {
      return tl::unexpected(fmt::format("invalid type: {}, expected a string", describe(*module)));
    }
    message.module = module->get<std::string>();
  }
  for (auto& [key, value] : object.items()) {
    if (key == cmd_key || key == callback_key || key == error_key || key == module_key) continue;
    message.payload[key] = std::move(value);
  }
  return message;
}

std::string too_long_message() { return fmt::format(too_long, limits::max_message_bytes); }

}  // namespace velmora::bridge
