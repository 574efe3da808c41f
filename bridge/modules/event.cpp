/*
 * Reads listen, unlisten and emit requests and turns each into a task on the event hub. Arguments
 * and the payload's size are checked while reading, so a bad request fails before a task exists.
 * The tasks hold the hub by reference, so it has to outlive them, and carry their own copies of
 * the rest.
 */
#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/try.hpp"
#include "bridge/json_text.hpp"
#include "bridge/modules/module.hpp"
#include "bridge/modules/names.hpp"

namespace velmora::bridge::modules {

namespace {

constexpr const char* payload_too_large = "event payload of {} bytes is larger than the limit of {} bytes";

Read<std::string> event_name(const nlohmann::json& message) {
  auto name = string_field(message, "event");
  // A failed read passes through with its own error; the name rule is applied only to a name that
  // was read.
  if (name && !valid_name(*name)) return tl::unexpected(std::string(bad_event_name));
  return name;
}

Read<std::optional<std::string>> window_label(const nlohmann::json& message) {
  auto label = optional_string_field(message, "windowLabel");
  // The outer test is for a failed read, the inner one for an absent label; both are returned
  // unchanged, and only a label that is present is checked.
  if (label && *label && !valid_name(**label)) return tl::unexpected(std::string(bad_window_label));
  return label;
}

}  // namespace

Read<Task> read_event(const nlohmann::json& message, const Call& call) {
  TRY(object_of(message, "internally tagged enum Event"));
  auto cmd = TRY(variant(message, "cmd", {"listen", "unlisten", "emit"}));
  auto event = TRY(event_name(message));
  EventHub& events = call.context.events;
  platform::WindowPtr window = call.window;

  if (cmd == "listen") {
    auto label = TRY(window_label(message));
    auto handler_field = TRY(field(message, "handler"));
    auto handler = TRY(u64_value(*handler_field));
    return Task([&events, window, event, label, handler]() -> Answer {
      return TRY(events.listen(*window, event, label, handler));
    });
  }
  if (cmd == "unlisten") {
    auto id_field = TRY(field(message, "eventId"));
    auto id = TRY(u32_value(*id_field));
    return Task([&events, window, event, id] {
      events.unlisten(*window, event, id);
      return Answer(nullptr);
    });
  }
  auto target = TRY(window_label(message));
  const auto payload = message.find("payload");
  // A missing payload reaches the pages as the same text as an explicit null.
  std::string payload_json = "null";
  if (payload != message.end()) {
    payload_json = json_text(*payload);
  }
  // Every receiving page gets a script that holds the payload.
  if (payload_json.size() > limits::max_emit_payload_bytes) {
    // A text of exactly 16777216 bytes passes. The quotes of a string count too, so 16777214 ASCII
    // characters that need no escape still fit and one more is refused.
    return tl::unexpected(fmt::format(payload_too_large, payload_json.size(), limits::max_emit_payload_bytes));
  }
  return Task([&events, source = window->label(), event, target,
               payload_json = std::move(payload_json)] {
    // No listener is registered inside the shell; the event goes to the pages only.
    events.emit(event, source, payload_json, target);
    return Answer(nullptr);
  });
}

}  // namespace velmora::bridge::modules
