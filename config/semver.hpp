#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace velmora::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]" as Semantic Versioning 2.0.0 writes it.
tl::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace velmora::config
