#include "bridge/remote_access.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bridge/page_text.hpp"
#include "config/url.hpp"

namespace velmora::bridge {

namespace {

constexpr const char* see_also =
    ". See https://www.velmora.com/desktop/docs/remote-access and "
    "https://www.velmora.com/desktop/docs/scopes#remote-access";
constexpr const char* url_refusal = "Scope not defined for URL `{}`{}";
constexpr const char* window_refusal = "Scope not defined for window `{}`{}";
constexpr const char* both_refusal = "Scope not defined for window `{}` and URL `{}`{}";

}  // namespace

tl::expected<const config::RemoteAccessEntry*, std::string> find_remote_access(
    const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label, std::string_view page_url) {
  const auto url = config::parse_url(page_url);
  bool window_matched = false;
  bool domain_matched = false;
  for (const auto& entry : entries) {
    const bool window_match =
        std::find(entry.windows.begin(), entry.windows.end(), window_label) != entry.windows.end();
    window_matched = window_matched || window_match;
    if (entry.scheme && (!url || *entry.scheme != url->scheme)) continue;
    const bool domain_match = url && !url->host_is_ip && url->host == entry.domain;
    domain_matched = domain_matched || domain_match;
    if (window_match && domain_match) return &entry;
  }
  // A page can grow its own address and name its windows at will: both are quoted cut to a prefix.
  if (window_matched) return tl::unexpected(fmt::format(url_refusal, shorten(page_url), see_also));
  if (domain_matched) return tl::unexpected(fmt::format(window_refusal, shorten(window_label), see_also));
  return tl::unexpected(fmt::format(both_refusal, shorten(window_label), shorten(page_url), see_also));
}

}  // namespace velmora::bridge
