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

using json = nlohmann::json;

bool is_envelope_key(std::string_view key) {
  return key == cmd_key || key == callback_key || key == error_key || key == module_key;
}

// Counts the arrays and objects open around the parse and stops it at the first one past the nesting
// limit. The library's own parse with a callback would do the same, but its callback parser looks back
// over the enclosing container after every value, which makes a wide array of small values cost time in
// the square of its length; counting here keeps a parse in proportion to the text.
class NestingCount {
 protected:
  // `depth_` counts the arrays and objects around the one that opens here.
  bool opens() {
    if (depth_ >= limits::max_nesting_depth) return false;
    ++depth_;
    return true;
  }
  bool closes() {
    --depth_;
    return true;
  }

  int depth_ = 0;
};

// Builds the whole value as the library's own parser does.
class ValueBuilder : NestingCount {
 public:
  explicit ValueBuilder(json& result) : dom_(result) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) { return dom_.number_float(value, text); }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool key(json::string_t& value) { return dom_.key(value); }
  bool start_object(std::size_t elements) { return opens() && dom_.start_object(elements); }
  bool end_object() { return closes() && dom_.end_object(); }
  bool start_array(std::size_t elements) { return opens() && dom_.start_array(elements); }
  bool end_array() { return closes() && dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);  // throws the library's own exception
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
};

// Builds only what the envelope is read from: the top-level value, and of a top-level object only the
// envelope's keys, a later one in place of an earlier one as the library's parser does. An array or
// object in their place is kept empty, which is all that reading them needs to know. The rest of the text
// is checked as thoroughly as by the builder above, but nothing of it is kept.
class EnvelopeBuilder : NestingCount {
 public:
  explicit EnvelopeBuilder(json& result) : result_(result) {}

  bool null() { return keep(nullptr); }
  bool boolean(bool value) { return keep(value); }
  bool number_integer(json::number_integer_t value) { return keep(value); }
  bool number_unsigned(json::number_unsigned_t value) { return keep(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return keep(value); }
  bool string(json::string_t& value) { return keep(std::move(value)); }
  bool binary(json::binary_t& value) { return keep(std::move(value)); }
  bool key(json::string_t& value) {
    if (depth_ == 1 && is_envelope_key(value)) member_ = std::move(value);
    return true;
  }
  bool start_object(std::size_t) { return keep(json::object()) && opens(); }
  bool end_object() { return closes(); }
  bool start_array(std::size_t) { return keep(json::array()) && opens(); }
  bool end_array() { return closes(); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  bool keep(json value) {
    if (depth_ == 0) {
      result_ = std::move(value);
    } else if (depth_ == 1 && member_) {
      result_[*member_] = std::move(value);
      member_.reset();
    }
    return true;
  }

  json& result_;
  // The envelope key whose value comes next, inside the top-level object.
  std::optional<std::string> member_;
};

tl::expected<std::uint64_t, std::string> read_id(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return tl::unexpected(fmt::format("missing field `{}`", key));
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer()) {
    return tl::unexpected(fmt::format("invalid value: {}, expected u64", describe(*it)));
  }
  return tl::unexpected(fmt::format("invalid type: {}, expected u64", describe(*it)));
}

// Parses `text` with `Builder` into `value`; the error is the description for the page's console.
template <typename Builder>
tl::expected<void, std::string> parse(std::string_view text, json& value) {
  if (text.size() > limits::max_message_bytes) return tl::unexpected(too_long_message());
  // The parser itself does not recurse, but everything that later writes or copies the value does:
  // nesting is cut off while parsing, before any of that can run.
  try {
    Builder builder(value);
    // A builder stops the parse only at the nesting limit; every other fault throws.
    if (!json::sax_parse(text, &builder)) return tl::unexpected(fmt::format(too_deep, limits::max_nesting_depth));
  } catch (const json::exception& e) {
    // Syntax errors and numbers too large for a double (out_of_range) alike.
    // The parser's own words, without the library's exception tag, and with the page text they quote cut.
    std::string what = e.what();
    if (auto tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos) {
      what.erase(0, tag + 2);
    }
    return tl::unexpected(shorten(what));
  }
  return {};
}

tl::expected<BridgeMessage, std::string> read_message(json& object) {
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
    if (is_envelope_key(key)) continue;
    message.payload[key] = std::move(value);
  }
  return message;
}

}  // namespace

tl::expected<BridgeMessage, std::string> parse_message(std::string_view text) {
  json object;
  TRY(parse<ValueBuilder>(text, object));
  return read_message(object);
}

tl::expected<BridgeMessage, std::string> parse_envelope(std::string_view text) {
  json object;
  TRY(parse<EnvelopeBuilder>(text, object));
  return read_message(object);
}

std::string too_long_message() { return fmt::format(too_long, limits::max_message_bytes); }

}  // namespace velmora::bridge
