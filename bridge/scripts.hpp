#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"

namespace velmora::bridge {

// The window properties under which pages receive events: the delivery function and the listener
// registry. Drawn once per run as random version-4 UUIDs, the same in every window.
struct DeliveryNames {
  std::string function;
  std::string registry;
  static DeliveryNames generate();
};

// The scripts every document of a window runs before its own, in order: transport, post-message,
// window metadata, main page script.
std::vector<std::string> injected_scripts(const config::AppConfig& config, const DeliveryNames& names,
                                          const std::vector<std::string>& window_labels, std::string_view own_label);

// Delivers one event to the page's listeners. `payload_json` is JSON text.
std::string emit_script(const DeliveryNames& names, std::string_view event,
                        const std::optional<std::string>& source_label, std::string_view payload_json);

// Adds a listener record to the page's registry.
std::string listen_script(const DeliveryNames& names, std::string_view event,
                          const std::optional<std::string>& window_label, std::uint32_t listener_id,
                          std::uint64_t handler_id);

// Removes the first listener record with this id.
std::string unlisten_script(const DeliveryNames& names, std::string_view event, std::uint32_t listener_id);

// Drops a destroyed window from the page's window list.
std::string remove_window_script(std::string_view label);

// Replaces the page's window list.
std::string set_windows_script(const std::vector<std::string>& labels);

// Writes one error to the page's console.
std::string console_error_script(std::string_view text);

}  // namespace velmora::bridge
