/*
 * Turns the address of a local page request into a response built from the page store. The address
 * is stripped of its query, decoded and normalised into a store key; if that key misses, page-like
 * variants are tried and the index page comes last. The bytes found are repaired to valid UTF-8
 * when they are a page, then typed by content first and extension second. Nothing is kept between
 * calls, and no response results only when even the index page cannot be read.
 */
#include "pages/local_scheme.hpp"

#include <fmt/core.h>

#include "base/page_text.hpp"
#include "base/utf8.hpp"
#include "pages/content_sniffer.hpp"
#include "pages/page_store.hpp"
#include "platform/log.hpp"

namespace velmora::pages {

namespace {

constexpr std::string_view index_path = "index.html";
constexpr const char* allow_origin_header = "Access-Control-Allow-Origin";
constexpr const char* miss_line = "Asset `{}` not found; fallback to {}.html";
constexpr std::string_view miss_kind = "local page miss";

struct Extension {
  std::string_view ext;
  std::string_view type;
};

// Matched in order and case-sensitively, without the dot, so "JS" is not found and gets the
// default type.
constexpr Extension extension_table[] = {
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"html", "text/html"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"svg", "image/svg+xml"},
    {"ico", "image/vnd.microsoft.icon"},
    {"csv", "text/csv"},
    {"txt", "text/plain"},
    {"rtf", "application/rtf"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
};
constexpr std::string_view default_type = "text/html";

// The extension is what follows the last dot of the whole path, folders included: "v1.2/readme"
// yields "2/readme", which matches no entry. A path without a dot is compared as a whole.
std::string_view type_for_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& entry : extension_table) {
    if (entry.ext == ext) return entry.type;
  }
  return default_type;
}

// The text without its first character. The text is valid UTF-8, so the continuation bytes that follow
// the first byte belong to that character; dropping only one byte would leave a broken sequence.
std::string without_first_character(std::string_view text) {
  // The text must not be empty, since substr(1) on an empty view throws; the caller handles that
  // case first.
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
  return std::string(text.substr(length));
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// For example, "a//./b\c" becomes "/a/b/c". A ".." segment is kept as an ordinary name and is not
// resolved.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::string mime_type_for(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG is markup, which sniffing could report under a more general type, so its extension
  // decides. A sniffed "text/plain" says too little to override the extension either.
  if (!ends_with(path, ".svg")) {
    const std::string_view sniffed = sniff_content_type(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  }
  return std::string(type_for_extension(path));
}

std::optional<platform::LocalResponse> resolve_local_request(const PageStore& store, std::string_view address,
                                                             std::string_view window_origin) {
  // Cut before decoding, so that an escaped "%3F" stays part of the path.
  std::string_view rest = address.substr(0, address.find_first_of("?#"));
  rest = rest.starts_with(platform::local_prefix) ? rest.substr(platform::local_prefix.size()) : std::string_view();
  if (rest.ends_with('/')) rest.remove_suffix(1);
  // Escapes can decode to invalid UTF-8, so the repair has to follow the decoding; the next step
  // relies on valid text.
  const std::string decoded = utf8_lossy(percent_decode(rest));
  const std::string path = decoded.empty() ? std::string(index_path) : without_first_character(decoded);

  std::string hit_key = asset_key(path);
  auto bytes = store.get(hit_key);
  if (!bytes) {
    // Any page, even a frame of another origin, chooses the path: it is logged escaped and cut.
    const std::string logged = log_text(path);
    platform::log_line(miss_kind, fmt::format(miss_line, logged, logged));
    // For "about" the keys tried are "/about.html", "/about/index.html" and "/index.html"; hit_key
    // ends up naming the one that was read.
    for (const std::string& candidate : {path + ".html", path + "/index.html", std::string(index_path)}) {
      hit_key = asset_key(candidate);
      bytes = store.get(hit_key);
      if (bytes) break;
    }
  }
  if (!bytes) return std::nullopt;

  if (ends_with(hit_key, ".html")) {
    // Stored pages are valid UTF-8 as a rule; checking first spares them a second buffer and a copy.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_valid_utf8(text)) {
      // The repaired text needs its own buffer, because text is a view of the bytes being
      // replaced.
      const std::string lossy = utf8_lossy(text);
      bytes->assign(lossy.begin(), lossy.end());
    }
  }

  platform::LocalResponse response;
  response.status = 200;
  response.headers.emplace_back(allow_origin_header, std::string(window_origin));
  // Must come before the move below, which empties the buffer being sniffed.
  response.content_type = mime_type_for(*bytes, path);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace velmora::pages
