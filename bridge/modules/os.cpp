/*
 * Answers a page's questions about the operating system. read_os checks the command at once but
 * returns a Task that asks the shell only when it runs, so a bad command fails before there is any
 * task. Each task holds the shell by reference, so the shell must outlive it.
 */
#include "bridge/modules/module.hpp"
#include "base/try.hpp"

namespace velmora::bridge::modules {

namespace {
constexpr const char* unknown_version = "Unknown";
}

Read<Task> read_os(const nlohmann::json& message, const Call& call) {
  TRY(object_of(message, "internally tagged enum Os"));
  auto cmd = TRY(variant(message, "cmd", {"platform", "version", "osType", "arch", "tempdir", "locale"}));
  platform::Shell& shell = call.context.shell;
  if (cmd == "platform") return Task([&shell] { return Answer(shell.os_info().platform); });
  if (cmd == "osType") return Task([&shell] { return Answer(shell.os_info().os_type); });
  if (cmd == "arch") return Task([&shell] { return Answer(shell.os_info().arch); });
  if (cmd == "version") return Task([&shell] { return Answer(shell.os_info().version.value_or(unknown_version)); });
  if (cmd == "locale") {
    return Task([&shell] {
      auto locale = shell.os_info().locale;
      return Answer(locale ? nlohmann::json(*locale) : nlohmann::json(nullptr));
    });
  }
  // Only tempdir gets here: variant lets six names through and the other five have returned.
  return Task([&shell]() -> Answer {
    nlohmann::json dir = shell.os_info().temp_dir;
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
