#include <fmt/format.h>

#include "base/limits.hpp"
#include "bridge/modules/module.hpp"
#include "bridge/modules/names.hpp"

namespace velmora::bridge::modules {

namespace {

constexpr const char* payload_too_large = "event payload of {} bytes is larger than the limit of {} bytes";

Read<std::string> event_name(const nlohmann::json& message) {
  auto name = string_field(message, "event");
  if (name && !valid_name(*name)) return tl::unexpected(std::string(bad_event_name));
  return name;
}

Read<std::optional<std::string>> window_label(const nlohmann::json& message) {
  auto label = optional_string_field(message, "windowLabel");
  if (label && *label && !valid_name(**label)) return tl::unexpected(std::string(bad_window_label));
  return label;
}

}  // namespace

Read<Task> read_event(const nlohmann::json& message, const Call& call) {
  auto object = object_of(message, "internally tagged enum Event");
  if (!object) return tl::unexpected(object.error());
  auto cmd = variant(message, "cmd", {"listen", "unlisten", "emit"});
  if (!cmd) return tl::unexpected(cmd.error());
  auto event = event_name(message);
  if (!event) return tl::unexpected(event.error());
  EventHub& events = call.context.events;
  platform::WindowPtr window = call.window;

  if (*cmd == "listen") {
    auto label = window_label(message);
    if (!label) return tl::unexpected(label.error());
    auto handler_field = field(message, "handler");
    if (!handler_field) return tl::unexpected(handler_field.error());
    auto handler = u64_value(**handler_field);
    if (!handler) return tl::unexpected(handler.error());
    return Task([&events, window, event = *event, label = *label, handler = *handler] {
      auto id = events.listen(*window, event, label, handler);
      if (!id) return Answer(tl::unexpected(id.error()));
      return Answer(*id);
    });
  }
  if (*cmd == "unlisten") {
    auto id_field = field(message, "eventId");
    if (!id_field) return tl::unexpected(id_field.error());
    auto id = u32_value(**id_field);
    if (!id) return tl::unexpected(id.error());
    return Task([&events, window, event = *event, id = *id] {
      events.unlisten(*window, event, id);
      return Answer(nullptr);
    });
  }
  auto target = window_label(message);
  if (!target) return tl::unexpected(target.error());
  const auto payload = message.find("payload");
  std::string payload_json = "null";
  if (payload != message.end()) {
    payload_json = payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  // Every receiving page gets a script that holds the payload.
  if (payload_json.size() > limits::max_emit_payload_bytes) {
    return tl::unexpected(fmt::format(payload_too_large, payload_json.size(), limits::max_emit_payload_bytes));
  }
  return Task([&events, source = window->label(), event = *event, target = *target,
               payload_json = std::move(payload_json)] {
    // No listener is registered inside the shell; the event goes to the pages only.
    events.emit(event, source, payload_json, target);
    return Answer(nullptr);
  });
}

}  // namespace velmora::bridge::modules
