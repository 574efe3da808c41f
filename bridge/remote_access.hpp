#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "config/app_config.hpp"

namespace velmora::bridge {

// The first entry that lists the window and whose domain is the page's host, or the refusal text.
tl::expected<const config::RemoteAccessEntry*, std::string> find_remote_access(
    const std::vector<config::RemoteAccessEntry>& entries, std::string_view window_label, std::string_view page_url);

}  // namespace velmora::bridge
