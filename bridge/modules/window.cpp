#include "bridge/modules/module.hpp"

namespace velmora::bridge::modules {

// Window commands are not wired to the platform yet: every one reads as an unknown command.
Read<Task> read_window(const nlohmann::json& message, const Call&) {
  auto object = object_of(message, "internally tagged enum Window");
  if (!object) return tl::unexpected(object.error());
  auto cmd = string_field(message, "cmd");
  if (!cmd) return tl::unexpected(cmd.error());
  return tl::unexpected(unknown_variant(*cmd, {}));
}

}  // namespace velmora::bridge::modules
