/*
 * Reads typed values out of a page's JSON, giving either the value or a failure text. The readers
 * build on each other: object_of and field check the shape, the value readers check one type, and
 * the field readers join both, so the first failure is the one reported. Pointers from object_of
 * and field lead into the caller's JSON, which must outlive them.
 */
#include "bridge/modules/read.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/page_text.hpp"
#include "base/try.hpp"

namespace velmora::bridge::modules {

namespace {

template <typename T>
Read<T> invalid(const nlohmann::json& value, std::string_view expected) {
  return tl::unexpected(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

// Tells two failures apart. For u32, 1.5 and "5" give "invalid type", as would 3.0, while -1 and
// 4294967296 are integers outside the range and give "invalid value".
template <typename T>
Read<T> integer(const nlohmann::json& value, std::string_view expected) {
  if (!value.is_number_integer()) return invalid<T>(value, expected);
  if (value.is_number_unsigned()) {
    // Compared as unsigned, since a number above the int64 maximum would change if read as signed.
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return tl::unexpected(fmt::format("invalid value: {}, expected {}", describe(value), expected));
    }
    return static_cast<T>(v);
  }
  const auto v = value.get<std::int64_t>();
  // The v > 0 test guards the cast: a negative number such as -5, valid for i32, would turn into a
  // huge unsigned one and be refused.
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
    return tl::unexpected(fmt::format("invalid value: {}, expected {}", describe(value), expected));
  }
  return static_cast<T>(v);
}

}  // namespace

Read<const nlohmann::json*> object_of(const nlohmann::json& value, std::string_view what) {
  if (!value.is_object()) return invalid<const nlohmann::json*>(value, what);
  return &value;
}

Read<const nlohmann::json*> field(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(std::string(name));
  if (it == object.end()) return tl::unexpected(fmt::format("missing field `{}`", name));
  return &*it;
}

Read<std::string> string_value(const nlohmann::json& value) {
  if (!value.is_string()) return invalid<std::string>(value, "a string");
  return value.get<std::string>();
}

Read<bool> bool_value(const nlohmann::json& value) {
  if (!value.is_boolean()) return invalid<bool>(value, "a boolean");
  return value.get<bool>();
}

Read<std::uint32_t> u32_value(const nlohmann::json& value) { return integer<std::uint32_t>(value, "u32"); }

Read<std::int32_t> i32_value(const nlohmann::json& value) { return integer<std::int32_t>(value, "i32"); }

Read<std::uint64_t> u64_value(const nlohmann::json& value) { return integer<std::uint64_t>(value, "u64"); }

Read<double> f64_value(const nlohmann::json& value) {
  // JSON has no NaN or infinity, so every number a page sends is finite.
  if (!value.is_number()) return invalid<double>(value, "f64");
  return value.get<double>();
}

Read<std::string> string_field(const nlohmann::json& object, std::string_view name) {
  auto value = TRY(field(object, name));
  return string_value(*value);
}

Read<bool> bool_field(const nlohmann::json& object, std::string_view name) {
  auto value = TRY(field(object, name));
  return bool_value(*value);
}

// A value of another type still fails; only absence and null count as nothing.
Read<std::optional<std::string>> optional_string_field(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(std::string(name));
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  auto text = TRY(string_value(*it));
  return std::optional<std::string>(std::move(text));
}

std::string unknown_variant(std::string_view name, std::initializer_list<std::string_view> names) {
  return unknown_variant(name, std::span<const std::string_view>(names.begin(), names.size()));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string list;
  for (auto n : names) {
    if (!list.empty()) list += ", ";
    list += fmt::format("`{}`", n);
  }
  return fmt::format("unknown variant `{}`, expected one of {}", shorten(name), list);
}

// Matches exactly, capitals included. A tag that is missing or not a string fails in string_field,
// before any name is compared.
Read<std::string> variant(const nlohmann::json& object, std::string_view tag, std::initializer_list<std::string_view> names) {
  auto name = string_field(object, tag);
  if (!name) return name;
  for (auto n : names) {
    if (n == *name) return name;
  }
  return tl::unexpected(unknown_variant(*name, names));
}

}  // namespace velmora::bridge::modules
