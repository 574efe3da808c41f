#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// How a refusal names a value a page sent, in the usual deserializer wording: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"" (cut to a prefix), "sequence" or "map".
std::string describe(const nlohmann::json& value);

}  // namespace velmora::bridge
