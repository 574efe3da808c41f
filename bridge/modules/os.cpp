#include "bridge/modules/module.hpp"
#include "base/try.hpp"
#include "platform/os_info.hpp"

namespace velmora::bridge::modules {

namespace {
constexpr const char* unknown_version = "Unknown";
}

Read<Task> read_os(const nlohmann::json& message, const Call&) {
  TRY(object_of(message, "internally tagged enum Os"));
  auto cmd = TRY(variant(message, "cmd", {"platform", "version", "osType", "arch", "tempdir", "locale"}));
  using platform::OsInfo;
  if (cmd == "platform") return Task([] { return Answer(OsInfo::platform()); });
  if (cmd == "osType") return Task([] { return Answer(OsInfo::os_type()); });
  if (cmd == "arch") return Task([] { return Answer(OsInfo::arch()); });
  if (cmd == "version") return Task([] { return Answer(OsInfo::version().value_or(unknown_version)); });
  if (cmd == "locale") {
    return Task([] {
      auto locale = OsInfo::locale();
      return Answer(locale ? nlohmann::json(*locale) : nlohmann::json(nullptr));
    });
  }
  return Task([]() -> Answer {
    nlohmann::json dir = OsInfo::temp_dir();
    try {
      (void)dir.dump();
    } catch (const nlohmann::json::exception& e) {
      // A folder name that is not UTF-8 cannot be sent to a page.
      return tl::unexpected(std::string(e.what()));
    }
    return dir;
  });
}

}  // namespace velmora::bridge::modules
