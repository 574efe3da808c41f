#pragma once

#include <string>

#include <tl/expected.hpp>

#include "config/startup_context.hpp"

namespace velmora::app {

// Assembles the start-up context from the built-in values, parsing those that need it.
tl::expected<config::StartupContext, std::string> build_startup_context();

}  // namespace velmora::app
