#include "bridge/scripts.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bridge/json_text.hpp"
#include "bridge/reply.hpp"
#include "bridge/scripts_js.hpp"
#include "platform/random.hpp"

namespace velmora::bridge {

namespace {

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

// A single-quoted JavaScript string literal; every character that could end it is escaped.
std::string single_quoted(std::string_view text) {
  std::string inner = json_string(text);
  inner = inner.substr(1, inner.size() - 2);
  std::string out = "'";
  for (char c : inner) {
    if (c == '\'') out += '\\';
    out += c;
  }
  // JSON leaves `\"` escaped, which is still the same character inside single quotes.
  return out + "'";
}

// Replaces the one occurrence of a placeholder in a fixed template.
void fill(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

void fill_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string windows_json(const std::vector<std::string>& labels) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& label : labels) list.push_back({{"label", label}});
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

DeliveryNames DeliveryNames::generate() { return {platform::random_uuid(), platform::random_uuid()}; }

std::vector<std::string> injected_scripts(const config::AppConfig& config, const DeliveryNames& names,
                                          const std::vector<std::string>& window_labels, std::string_view own_label) {
  std::vector<std::string> labels = window_labels;
  if (std::find(labels.begin(), labels.end(), own_label) == labels.end()) labels.emplace_back(own_label);
  std::string metadata(js::metadata);
  fill(metadata, "__METADATA__",
       fmt::format("{{\"__windows\":{},\"__currentWindow\":{{\"label\":{}}}}}", windows_json(labels),
                   json_string(own_label)));

  std::string main(js::main);
  fill(main, "__FREEZE_PROTOTYPE__", config.security.freeze_prototype ? js::freeze_prototype : "");
  fill(main, "__GLOBAL_API__",
       config.inject_global_api ? "(function () {\n" + std::string(js::global_api) + "\n})();" : std::string());
  fill(main, "__CORE__", js::core);
  fill_all(main, "__DELIVERY_NAME__", json_string(names.function));
  fill_all(main, "__REGISTRY_NAME__", json_string(names.registry));
  fill(main, "__REPLY_NAME__", json_string(reply_function_name));
  return {std::string(js::transport), std::string(js::post_message), std::move(metadata), std::move(main)};
}

// One expression, as the reply scripts are: resize and move events run it many times a second. The
// payload goes through JSON.parse, so that every key of it, "__proto__" too, becomes an own property;
// written as an object literal, such a key would set the payload's prototype instead.
std::string emit_script(const DeliveryNames& names, std::string_view event,
                        const std::optional<std::string>& source_label, std::string_view payload_json) {
  const std::string function = json_string(names.function);
  const std::string label = source_label ? json_string(*source_label) : "null";
  const std::string name = json_string(event);
  std::string script;
  // A payload's text grows by a sixth or so when its quotes are escaped; larger growth reallocates once.
  script.reserve(function.size() * 2 + label.size() + name.size() + payload_json.size() + payload_json.size() / 6 +
                 64);
  script.append("void(window[").append(function).append("]&&window[").append(function).append("]({event:");
  script.append(name).append(",windowLabel:").append(label).append(",payload:JSON.parse(");
  append_json_string(script, payload_json);
  script.append(")}));");
  return script;
}

std::string listen_script(const DeliveryNames& names, std::string_view event,
                          const std::optional<std::string>& window_label, std::uint32_t listener_id,
                          std::uint64_t handler_id) {
  const std::string registry = json_string(names.registry);
  const std::string name = single_quoted(event);
  return fmt::format(
      "(function(){{"
      "if(window[{0}]===void 0){{Object.defineProperty(window,{0},{{value:Object.create(null)}});}}"
      "if(window[{0}][{1}]===void 0){{Object.defineProperty(window[{0}],{1},{{value:[]}});}}"
      "window[{0}][{1}].push({{id:{2},windowLabel:{3},handler:window[\"_{4}\"]}});"
      "}})();",
      registry, name, listener_id, window_label ? single_quoted(*window_label) : "null", handler_id);
}

std::string unlisten_script(const DeliveryNames& names, std::string_view event, std::uint32_t listener_id) {
  return fmt::format(
      "(function(){{var r=window[{0}];var l=r&&r[{1}];if(!l)return;"
      "var i=l.findIndex(function(e){{return e.id==={2};}});if(i!==-1)l.splice(i,1);}})();",
      json_string(names.registry), single_quoted(event), listener_id);
}

std::string remove_window_script(std::string_view label) {
  return fmt::format(
      "(function(){{var m=window.__APPSHELL_METADATA__;if(m){{m.__windows=m.__windows.filter("
      "function(w){{return w.label!=={0};}});}}}})();",
      json_string(label));
}

std::string set_windows_script(const std::vector<std::string>& labels) {
  return fmt::format("(function(){{var m=window.__APPSHELL_METADATA__;if(m){{m.__windows={0};}}}})();",
                     windows_json(labels));
}

std::string console_error_script(std::string_view text) { return "console.error(" + json_string(text) + ");"; }

}  // namespace velmora::bridge
