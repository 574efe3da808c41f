#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

// The address at which the shell serves the embedded pages: every address of the local page scheme
// starts with the prefix.
inline constexpr std::string_view local_prefix = "appshell://localhost";
inline constexpr std::string_view local_scheme_name = "appshell";
// The host of every local address; with the scheme and no port it is the local pages' origin.
inline constexpr std::string_view local_host = "localhost";

// The answer to one request of the local page scheme, which the backend hands to the engine as it stands.
struct LocalResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

}  // namespace velmora::platform
