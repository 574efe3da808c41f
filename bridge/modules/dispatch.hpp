#pragma once

#include <string>

#include "bridge/modules/module.hpp"
#include "bridge/request.hpp"

namespace velmora::bridge::modules {

// Reads a module message on the main thread and runs its command as a task on the pool; every
// message is answered exactly once, with the command's value or a refusal text.
void dispatch(const ModuleContext& context, Request request, const std::string& module);

// The text a failed reading is answered with: the module-not-enabled and Window allowlist refusals
// for unknown modules and window commands, otherwise the reading failure itself.
std::string refusal_for(const std::string& failure, const std::string& module);

}  // namespace velmora::bridge::modules
