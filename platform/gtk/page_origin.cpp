/*
 * Splits an address into scheme, host and port through a temporary WebKit security origin, which
 * is released on the path that created one.
 */
#include "platform/gtk/page_origin.hpp"

#include <webkit2/webkit2.h>

namespace velmora::platform::gtk {

std::optional<PageOrigin> page_origin_of(const char* address) {
  if (address == nullptr) return std::nullopt;
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(address);
  if (origin == nullptr) return std::nullopt;
  // An opaque origin ("null", data:, about:blank) has no protocol or no host.
  const gchar* scheme = webkit_security_origin_get_protocol(origin);
  const gchar* host = webkit_security_origin_get_host(origin);
  std::optional<PageOrigin> parts;
  if (scheme != nullptr && host != nullptr && *host != '\0') {
    // WebKit reports port 0 for the scheme's default, so https with an explicit 443 gives 0.
    parts = PageOrigin{scheme, host, webkit_security_origin_get_port(origin)};
  }
  webkit_security_origin_unref(origin);
  return parts;
}

}  // namespace velmora::platform::gtk
