#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "bridge/events.hpp"
#include "bridge/modules/read.hpp"
#include "config/startup_context.hpp"
#include "platform/shell.hpp"

namespace velmora::bridge::modules {

// What module commands may use.
struct ModuleContext {
  const config::StartupContext& startup;
  platform::Shell& shell;
  EventHub& events;
};

// One module message as its module reads it.
struct Call {
  const ModuleContext& context;
  platform::WindowPtr window;  // the window whose page sent it
};

using Answer = tl::expected<nlohmann::json, std::string>;
// A command whose arguments have been read; runs on the task pool.
using Task = std::function<Answer()>;

// "'<name>' not in the allowlist (<link>)" for commands this program leaves out.
std::string allowlist_refusal(std::string_view name);

// Each module reads its command from `message`; reading failures are answered as their text.
Read<Task> read_app(const nlohmann::json& message, const Call& call);
Read<Task> read_os(const nlohmann::json& message, const Call& call);
Read<Task> read_window(const nlohmann::json& message, const Call& call);
Read<Task> read_shell(const nlohmann::json& message, const Call& call);
Read<Task> read_event(const nlohmann::json& message, const Call& call);
Read<Task> read_notification(const nlohmann::json& message, const Call& call);

}  // namespace velmora::bridge::modules
