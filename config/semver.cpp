#include "config/semver.hpp"
#include "base/try.hpp"

#include <charconv>
#include <vector>

namespace velmora::config {

namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

tl::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view what) {
  if (part.empty() || !all_digits(part)) return tl::unexpected("invalid " + std::string(what) + " version number");
  if (part.size() > 1 && part[0] == '0') return tl::unexpected("leading zero in " + std::string(what) + " version number");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return tl::unexpected(std::string(what) + " version number is too large");
  }
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

tl::expected<SemVer, std::string> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return tl::unexpected(std::string("invalid build metadata"));
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return tl::unexpected(std::string("invalid pre-release"));
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = rest.find('.', start);
    parts.push_back(rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return tl::unexpected(std::string("expected MAJOR.MINOR.PATCH"));
  v.major = TRY(parse_number(parts[0], "major"));
  v.minor = TRY(parse_number(parts[1], "minor"));
  v.patch = TRY(parse_number(parts[2], "patch"));
  return v;
}

}  // namespace velmora::config
