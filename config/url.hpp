#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::config {

// The parts of an absolute address that the program decides on.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // as written, without brackets for IPv6
  std::optional<std::string> port;
  bool host_is_ip = false;
};

// Splits an absolute address; nothing when it is not one.
std::optional<UrlParts> parse_url(std::string_view url);

// "scheme://host[:port]" for http and https addresses; "<scheme>://localhost" for any other scheme,
// which is how this platform's web views address the embedded page scheme.
std::string origin_of(const UrlParts& url);

}  // namespace velmora::config
