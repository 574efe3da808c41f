/*
 * Turns a JSON value into the short phrase an error text quotes, choosing by the stored type:
 * scalars show their value, containers only their kind.
 */
#include "bridge/json_kind.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "base/page_text.hpp"

namespace velmora::bridge {

std::string describe(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    // The library's parser stores non-negative integers as unsigned, so parsed text arrives here
    // with negatives such as -5.
    case T::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case T::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case T::number_float:
      return fmt::format("floating point `{}`", value.get<double>());
    case T::string:
      // Dumping adds the quotes and escapes; `replace` keeps invalid UTF-8 from throwing.
      return "string " + nlohmann::json(shorten(value.get_ref<const std::string&>()))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace velmora::bridge
