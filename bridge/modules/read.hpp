#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "bridge/json_kind.hpp"

// Readers for module arguments. Their failure texts follow the usual deserializer wording
// ("missing field `x`", "invalid type: …, expected …", "unknown variant `x`, expected one of …"),
// which the dispatcher relies on to tell unknown modules and commands apart.
namespace velmora::bridge::modules {

template <typename T>
using Read = tl::expected<T, std::string>;

// Puts a read value into `target`, or gives the reading failure and leaves `target` as it is.
template <typename T, typename Target>
std::optional<std::string> store(Read<T> value, Target& target) {
  if (!value) return std::move(value.error());
  target = std::move(*value);
  return std::nullopt;
}

Read<const nlohmann::json*> object_of(const nlohmann::json& value, std::string_view what);
// A field that must be present (null counts as present).
Read<const nlohmann::json*> field(const nlohmann::json& object, std::string_view name);

Read<std::string> string_value(const nlohmann::json& value);
Read<bool> bool_value(const nlohmann::json& value);
Read<std::uint32_t> u32_value(const nlohmann::json& value);
Read<std::int32_t> i32_value(const nlohmann::json& value);
Read<std::uint64_t> u64_value(const nlohmann::json& value);
Read<double> f64_value(const nlohmann::json& value);

Read<std::string> string_field(const nlohmann::json& object, std::string_view name);
Read<bool> bool_field(const nlohmann::json& object, std::string_view name);
// Absent or null gives nothing.
Read<std::optional<std::string>> optional_string_field(const nlohmann::json& object, std::string_view name);

// The variant tag under `tag` (usually "cmd" or "type"), checked against the names a reader knows.
Read<std::string> variant(const nlohmann::json& object, std::string_view tag, std::initializer_list<std::string_view> names);
std::string unknown_variant(std::string_view name, std::initializer_list<std::string_view> names);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

}  // namespace velmora::bridge::modules
