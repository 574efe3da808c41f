#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/local_response.hpp"

namespace velmora::pages {

class PageStore;

// A relative path read with `/` and `\` as separators: "/" plus its non-empty, non-"." segments.
std::string asset_key(std::string_view path);

// Answers one request of the local page scheme from the store. Nothing means the request fails.
// Writes one line to standard error when the exact path misses, with the path escaped and cut, as
// every log line that carries page text is. Called on the main thread.
std::optional<platform::LocalResponse> resolve_local_request(const PageStore& store, std::string_view address,
                                                             std::string_view window_origin);

// The content type of bytes served for a path: sniffed, then by extension.
std::string mime_type_for(std::span<const std::uint8_t> bytes, std::string_view path);

}  // namespace velmora::pages
