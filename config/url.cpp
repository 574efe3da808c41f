#include "config/url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>

namespace velmora::config {

namespace {

std::string range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view url) {
  const std::string text(url);
  UriUriA uri;
  const char* error_pos = nullptr;
  if (uriParseSingleUriA(&uri, text.c_str(), &error_pos) != URI_SUCCESS) return std::nullopt;
  std::optional<UrlParts> parts;
  if (uri.scheme.first != nullptr) {
    parts.emplace();
    parts->scheme = range_text(uri.scheme);
    std::transform(parts->scheme.begin(), parts->scheme.end(), parts->scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    parts->host = range_text(uri.hostText);
    if (uri.portText.first != nullptr && uri.portText.first != uri.portText.afterLast) {
      parts->port = range_text(uri.portText);
    }
    parts->host_is_ip = uri.hostData.ip4 != nullptr || uri.hostData.ip6 != nullptr ||
                        uri.hostData.ipFuture.first != nullptr;
  }
  uriFreeUriMembersA(&uri);
  return parts;
}

std::string origin_of(const UrlParts& url) {
  if (url.scheme == "http" || url.scheme == "https") {
    // An IPv6 host is kept without brackets; an origin writes it with them, as browsers do.
    const bool ipv6 = url.host.find(':') != std::string::npos;
    std::string origin = url.scheme + "://" + (ipv6 ? "[" + url.host + "]" : url.host);
    if (url.port) origin += ":" + *url.port;
    return origin;
  }
  return url.scheme + "://localhost";
}

}  // namespace velmora::config
