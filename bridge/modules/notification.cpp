#include "bridge/modules/module.hpp"
#include "base/try.hpp"

namespace velmora::bridge::modules {

Read<Task> read_notification(const nlohmann::json& message, const Call&) {
  TRY(object_of(message, "internally tagged enum Notification"));
  auto cmd = TRY(variant(message, "cmd", {"isNotificationPermissionGranted", "requestNotificationPermission", "notification"}));
  if (cmd == "notification") return tl::unexpected(allowlist_refusal("notification > all"));
  // This program never shows notifications, so the permission is never granted.
  if (cmd == "isNotificationPermissionGranted") return Task([] { return Answer(false); });
  return Task([] { return Answer("denied"); });
}

}  // namespace velmora::bridge::modules
