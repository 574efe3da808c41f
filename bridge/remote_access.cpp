#include "bridge/remote_access.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <uriparser/UriIp4.h>

#include "base/page_text.hpp"
#include "platform/local_response.hpp"

namespace velmora::bridge {

namespace {

constexpr const char* see_also =
    ". See https://www.velmora.com/desktop/docs/remote-access and "
    "https://www.velmora.com/desktop/docs/scopes#remote-access";
constexpr const char* url_refusal = "Scope not defined for URL `{}`{}";
constexpr const char* window_refusal = "Scope not defined for window `{}`{}";
constexpr const char* both_refusal = "Scope not defined for window `{}` and URL `{}`{}";

// The engine writes an IPv6 host in brackets and an IPv4 host as four decimal numbers, whatever form
// the address gave it in.
bool is_ip_address(const std::string& host) {
  unsigned char ipv4[4];
  return host.starts_with('[') ||
         uriParseIpFourAddressA(ipv4, host.data(), host.data() + host.size()) == URI_SUCCESS;
}

struct Match {
  const config::RemoteAccessEntry* entry = nullptr;
  bool window_matched = false;
  bool domain_matched = false;
};

Match match(const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
            const std::optional<platform::PageOrigin>& origin) {
  Match found;
  const bool has_domain = origin && !origin->host.empty() && !is_ip_address(origin->host);
  for (const auto& entry : entries) {
    const bool window_match =
        std::find(entry.windows.begin(), entry.windows.end(), window_label) != entry.windows.end();
    found.window_matched = found.window_matched || window_match;
    if (entry.scheme && (!origin || *entry.scheme != origin->scheme)) continue;
    const bool domain_match = has_domain && origin->host == entry.domain;
    found.domain_matched = found.domain_matched || domain_match;
    if (window_match && domain_match) {
      found.entry = &entry;
      return found;
    }
  }
  return found;
}

}  // namespace

bool is_local(const std::optional<platform::PageOrigin>& origin) {
  return origin && origin->scheme == platform::local_scheme_name && origin->host == platform::local_host &&
         origin->port == 0;
}

tl::expected<const config::RemoteAccessEntry*, std::string> find_remote_access(
    const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
    const std::optional<platform::PageOrigin>& origin, std::string_view page_url) {
  const Match found = match(entries, window_label, origin);
  if (found.entry) return found.entry;
  // A page can grow its own address and name its windows at will: both are quoted cut to a prefix.
  if (found.window_matched) return tl::unexpected(fmt::format(url_refusal, shorten(page_url), see_also));
  if (found.domain_matched) return tl::unexpected(fmt::format(window_refusal, shorten(window_label), see_also));
  return tl::unexpected(fmt::format(both_refusal, shorten(window_label), shorten(page_url), see_also));
}

PageAccess page_access(const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
                       const std::optional<platform::PageOrigin>& origin, std::string_view page_url) {
  if (is_local(origin)) return LocalPage{};
  auto entry = find_remote_access(entries, window_label, origin, page_url);
  if (!entry) return RefusedPage{std::move(entry.error())};
  return ListedPage{*entry};
}

bool may_use_bridge(const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
                    const std::optional<platform::PageOrigin>& origin) {
  return is_local(origin) || match(entries, window_label, origin).entry != nullptr;
}

}  // namespace velmora::bridge
