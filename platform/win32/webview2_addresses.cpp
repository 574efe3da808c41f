#include "platform/win32/webview2_addresses.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "config/url.hpp"
#include "platform/local_response.hpp"

namespace velmora::platform::win32 {

namespace {

// The https form of the local origin, as a host.
constexpr std::string_view engine_local_host = "appshell.localhost";

struct DefaultPort {
  std::string_view scheme;
  std::uint16_t port;
};
constexpr DefaultPort default_ports[] = {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::string to_engine_address(std::string_view address) {
  if (address.starts_with(local_prefix)) {
    return std::string(engine_local_prefix) + std::string(address.substr(local_prefix.size()));
  }
  return std::string(address);
}

std::string from_engine_address(std::string_view address) {
  constexpr std::string_view engine_scheme = "https://appshell.";
  if (!address.starts_with(engine_scheme)) return std::string(address);
  return std::string(local_scheme_name) + "://" + std::string(address.substr(engine_scheme.size()));
}

std::optional<PageOrigin> page_origin_of(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || !is_scheme(address.substr(0, colon))) return std::nullopt;
  const std::string scheme = lower(std::string(address.substr(0, colon)));
  const std::string_view rest = address.substr(colon + 1);
  if (!rest.starts_with("//") || scheme == "file") return std::nullopt;
  // Only the host and port are read, by the same address reader as the configuration's: the path and
  // query of a canonical address, and its user name and password, may hold characters that RFC 3986
  // does not allow and WHATWG addresses keep. An @ inside the user information is escaped, so the last
  // one ends it.
  const std::string_view authority = rest.substr(2, std::min(rest.find_first_of("/?#", 2), rest.size()) - 2);
  const std::size_t at = authority.rfind('@');
  const std::string_view host_and_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  const auto parts = config::parse_url(scheme + "://" + std::string(host_and_port));
  if (!parts || parts->host.empty()) return std::nullopt;
  PageOrigin origin{scheme, lower(parts->host), 0};
  if (origin.host.find(':') != std::string::npos) origin.host = "[" + origin.host + "]";
  if (parts->port) {
    unsigned port = 0;
    const auto [last, error] = std::from_chars(parts->port->data(), parts->port->data() + parts->port->size(), port);
    if (error != std::errc() || last != parts->port->data() + parts->port->size() || port > 65535) return std::nullopt;
    origin.port = static_cast<std::uint16_t>(port);
  }
  for (const auto& known : default_ports) {
    if (known.scheme == origin.scheme && known.port == origin.port) origin.port = 0;
  }
  if (origin.scheme == "https" && origin.host == engine_local_host && origin.port == 0) {
    return PageOrigin{std::string(local_scheme_name), std::string(local_host), 0};
  }
  return origin;
}

}  // namespace velmora::platform::win32
