/*
 * Takes an address that parses with a scheme as absolute, and joins anything else to the local
 * base.
 */
#include "platform/window/start_address.hpp"

#include "config/url.hpp"
#include "platform/local_response.hpp"

namespace velmora::platform {

std::string start_address_for(const std::string& url) {
  if (auto parts = config::parse_url(url); parts && !parts->scheme.empty()) return url;
  const std::string base = std::string(local_prefix);
  if (url == "index.html") return base;
  // One leading slash is dropped, so "/a.html" and "a.html" give the same address.
  return base + "/" + (url.starts_with('/') ? url.substr(1) : url);
}

}  // namespace velmora::platform
