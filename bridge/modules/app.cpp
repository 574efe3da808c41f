/*
 * Answers requests for the application's name and version and the shell's version; the value is
 * settled while the message is read, and the task only hands back its copy.
 */
#include "bridge/modules/module.hpp"
#include "base/try.hpp"

namespace velmora::bridge::modules {

namespace {
constexpr const char* shell_version = "1.4.1";
}

Read<Task> read_app(const nlohmann::json& message, const Call& call) {
  TRY(object_of(message, "internally tagged enum App"));
  auto cmd = TRY(variant(message, "cmd", {"getAppVersion", "getAppName", "getAppShellVersion", "show", "hide"}));
  // Both commands are listed as known variants above, so they are refused under their own name and
  // not as an unknown variant.
  if (cmd == "show") return tl::unexpected(allowlist_refusal("app > show"));
  if (cmd == "hide") return tl::unexpected(allowlist_refusal("app > hide"));
  nlohmann::json value;
  if (cmd == "getAppVersion") {
    value = call.context.startup.package.version;
  } else if (cmd == "getAppName") {
    value = call.context.startup.package.name;
  } else {
    value = shell_version;
  }
  return Task([value] { return Answer(value); });
}

}  // namespace velmora::bridge::modules
