#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "config/app_config.hpp"
#include "platform/shell.hpp"

namespace velmora::bridge {

// Whether a page with this origin is one of the embedded pages.
bool is_local(const std::optional<platform::PageOrigin>& origin);

// The first entry that lists the window and whose domain is the page's host, or the refusal text, which
// quotes `page_url` (cut to a prefix). An origin that is an IP address, or none at all, matches no domain.
tl::expected<const config::RemoteAccessEntry*, std::string> find_remote_access(
    const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
    const std::optional<platform::PageOrigin>& origin, std::string_view page_url);

// What the bridge makes of a page that posts to it: one of the embedded pages, a remote page with the
// entry that lists it, or a page it refuses, with the refusal text.
struct LocalPage {};
struct ListedPage {
  const config::RemoteAccessEntry* entry;  // never null
};
struct RefusedPage {
  std::string text;
};
using PageAccess = std::variant<LocalPage, ListedPage, RefusedPage>;

// The access of a page with this origin and address in the window.
PageAccess page_access(const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
                       const std::optional<platform::PageOrigin>& origin, std::string_view page_url);

// Whether a page with this origin in the window may use the bridge: it is local or has an entry.
bool may_use_bridge(const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label,
                    const std::optional<platform::PageOrigin>& origin);

}  // namespace velmora::bridge
