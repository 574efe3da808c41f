/*
 * Checks names against one pattern, compiled on the first call and kept; a pattern that does not
 * compile goes to platform::fatal.
 */
#include "bridge/modules/names.hpp"

#include "config/regex.hpp"
#include "platform/fatal.hpp"

namespace velmora::bridge::modules {

bool valid_name(const std::string& name) {
  static const config::Regex rule = [] {
    auto compiled = config::Regex::create(R"(^[\p{Alphabetic}\p{N}\-/:_]*\z)");
    if (!compiled) platform::fatal(compiled.error());
    return std::move(*compiled);
  }();
  return rule.matches(name);
}

}  // namespace velmora::bridge::modules
