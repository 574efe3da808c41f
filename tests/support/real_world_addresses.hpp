#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace velmora::testing {

// What the bridge is to allow a page at an address in the main window, with www.velmora.com and
// test.velmora.com as the listed domains.
enum class Access { Local, Listed, Refused };

// An address as pages meet it in the wild, and the origin WebKit gives it. The unit tests decide access
// on these origins; the real-engine tests check that WebKit gives exactly these.
struct RealWorldAddress {
  const char* name;
  std::string address;
  std::optional<platform::PageOrigin> origin;
  Access access;
};

inline std::vector<RealWorldAddress> real_world_addresses() {
  using platform::PageOrigin;
  const PageOrigin site{"https", "www.velmora.com", 0};
  return {
      {"tracking parameters and a fragment",
       "https://www.velmora.com/?channel=desktop&utm_source=newsletter&utm_medium=email&fbclid=IwAR3x_9#top", site,
       Access::Listed},
      // Characters WHATWG addresses keep as they are, which RFC 3986 does not allow.
      {"| { } ^ ` [ ] in path and query", "https://www.velmora.com/match/7|{live}^`[x]?q={a}|b^`[c]&t=`x`", site,
       Access::Listed},
      {"an invalid escape", "https://www.velmora.com/news/%zz?id=%zz%", site, Access::Listed},
      {"a second #", "https://www.velmora.com/stats#table#row-3", site, Access::Listed},
      {"a backslash, read as a slash", "https://www.velmora.com\\match\\7", site, Access::Listed},
      {"the test host", "https://test.velmora.com/live?id=1#a", {{"https", "test.velmora.com", 0}}, Access::Listed},
      {"upper case host", "https://WWW.Velmora.COM/", site, Access::Listed},
      {"an ideographic full stop, a dot once mapped", "https://www.velmora\u3002com/", site, Access::Listed},
      {"the default port written out", "https://www.velmora.com:443/", site, Access::Listed},
      {"another port", "https://www.velmora.com:8443/x", {{"https", "www.velmora.com", 8443}}, Access::Listed},
      {"plain http", "http://www.velmora.com/", {{"http", "www.velmora.com", 0}}, Access::Listed},
      {"user name and password", "https://fan:pa%zz%20ss@www.velmora.com/", site, Access::Listed},
      // Hosts that only look like a listed one.
      {"an IDN host", "https://www.v\u00e9lmora.com/", {{"https", "www.xn--vlmora-bva.com", 0}}, Access::Refused},
      {"a trailing dot", "https://www.velmora.com./", {{"https", "www.velmora.com.", 0}}, Access::Refused},
      {"the listed host as user name", "https://www.velmora.com@evil.example/", {{"https", "evil.example", 0}},
       Access::Refused},
      {"a backslash before @", "https://evil.example\\@www.velmora.com/", {{"https", "evil.example", 0}},
       Access::Refused},
      {"the listed host as a subdomain", "https://www.velmora.com.evil.example/",
       {{"https", "www.velmora.com.evil.example", 0}}, Access::Refused},
      {"an escaped dot", "https://www.velmora.com%2Eevil.example/", {{"https", "www.velmora.com.evil.example", 0}},
       Access::Refused},
      {"an IPv6 literal", "http://[::1]:47301/", {{"http", "[::1]", 47301}}, Access::Refused},
      {"an IPv4 address in hex", "http://0x7f.1/", {{"http", "127.0.0.1", 0}}, Access::Refused},
      {"a data address", "data:text/html,<title>www.velmora.com</title>", std::nullopt, Access::Refused},
      {"about:blank", "about:blank", std::nullopt, Access::Refused},
      {"a file", "file:///home/fan/www.velmora.com/index.html", std::nullopt, Access::Refused},
      {"not an address", "www.velmora.com", std::nullopt, Access::Refused},
      // The embedded pages.
      {"a local page with odd characters", "appshell://localhost/splashscreen.html?a={b}|c#d#e",
       {{"appshell", "localhost", 0}}, Access::Local},
      {"a local page, host in capitals", "appshell://LOCALHOST/x", {{"appshell", "localhost", 0}}, Access::Local},
      {"the local scheme on a port", "appshell://localhost:8080/x", {{"appshell", "localhost", 8080}},
       Access::Refused},
  };
}

}  // namespace velmora::testing
