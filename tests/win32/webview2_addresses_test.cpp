#include "platform/win32/webview2_addresses.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/remote_access.hpp"
#include "tests/support/real_world_addresses.hpp"

namespace velmora::platform::win32 {
namespace {

std::string describe(const std::optional<PageOrigin>& origin) {
  if (!origin) return "opaque";
  return origin->scheme + " " + origin->host + " " + std::to_string(origin->port);
}

testing::Access access_of(const bridge::PageAccess& access) {
  if (std::holds_alternative<bridge::LocalPage>(access)) return testing::Access::Local;
  if (std::holds_alternative<bridge::ListedPage>(access)) return testing::Access::Listed;
  return testing::Access::Refused;
}

const char* name_of(testing::Access access) {
  switch (access) {
    case testing::Access::Local:
      return "local";
    case testing::Access::Listed:
      return "listed";
    case testing::Access::Refused:
      break;
  }
  return "refused";
}

// Each address of the shared table as WebView2 reports it from get_Source: in its canonical form (the
// host in lower case and ASCII, escapes decoded in the host, IPv4 in dotted form, the default port
// dropped, a backslash read as a slash), the local pages under their https form. Where the origin
// differs from the one WebKit gives, it is named here.
struct EngineForm {
  std::string address;
  std::optional<std::optional<PageOrigin>> origin = std::nullopt;
};

const std::map<std::string, EngineForm>& engine_forms() {
  static const std::map<std::string, EngineForm> forms = {
      {"tracking parameters and a fragment",
       {"https://www.velmora.com/?channel=desktop&utm_source=newsletter&utm_medium=email&fbclid=IwAR3x_9#top"}},
      {"| { } ^ ` [ ] in path and query", {"https://www.velmora.com/match/7|%7Blive%7D^%60[x]?q={a}|b^`[c]&t=`x`"}},
      {"an invalid escape", {"https://www.velmora.com/news/%zz?id=%zz%"}},
      {"a second #", {"https://www.velmora.com/stats#table#row-3"}},
      {"a backslash, read as a slash", {"https://www.velmora.com/match/7"}},
      {"the test host", {"https://test.velmora.com/live?id=1#a"}},
      {"upper case host", {"https://www.velmora.com/"}},
      {"an ideographic full stop, a dot once mapped", {"https://www.velmora.com/"}},
      {"the default port written out", {"https://www.velmora.com/"}},
      {"another port", {"https://www.velmora.com:8443/x"}},
      {"plain http", {"http://www.velmora.com/"}},
      {"user name and password", {"https://fan:pa%zz%20ss@www.velmora.com/"}},
      {"an IDN host", {"https://www.xn--vlmora-bva.com/"}},
      {"a trailing dot", {"https://www.velmora.com./"}},
      {"the listed host as user name", {"https://www.velmora.com@evil.example/"}},
      {"a backslash before @", {"https://evil.example/@www.velmora.com/"}},
      {"the listed host as a subdomain", {"https://www.velmora.com.evil.example/"}},
      {"an escaped dot", {"https://www.velmora.com.evil.example/"}},
      {"an IPv6 literal", {"http://[::1]:47301/"}},
      {"an IPv4 address in hex", {"http://127.0.0.1/"}},
      {"a data address", {"data:text/html,<title>www.velmora.com</title>"}},
      {"about:blank", {"about:blank"}},
      {"a file", {"file:///home/fan/www.velmora.com/index.html"}},
      {"not an address", {"www.velmora.com"}},
      {"a local page with odd characters", {"https://appshell.localhost/splashscreen.html?a={b}|c#d#e"}},
      {"a local page, host in capitals", {"https://appshell.localhost/x"}},
      // The local pages are reached at https://appshell.localhost with no port: on a port it is a
      // foreign https origin, refused as on Linux.
      {"the local scheme on a port",
       {"https://appshell.localhost:8080/x", std::optional<PageOrigin>{PageOrigin{"https", "appshell.localhost", 8080}}}},
  };
  return forms;
}

// The bridge decides on the origin the glue reads from WebView2's address as it does on WebKit's: the
// same page is local, listed or refused on both.
TEST(WebView2Addresses, RealWorldAddressesGiveTheOriginsAndAccessOfTheSharedTable) {
  const std::vector<config::RemoteAccessEntry> entries = {
      {"www.velmora.com", {"main"}, {}, true, std::nullopt},
      {"test.velmora.com", {"main"}, {}, true, std::nullopt},
  };
  for (const auto& c : velmora::testing::real_world_addresses()) {
    SCOPED_TRACE(c.name);
    const auto form = engine_forms().find(c.name);
    if (form == engine_forms().end()) {
      ADD_FAILURE() << "no WebView2 form of this address in the table";
      continue;
    }
    const auto origin = page_origin_of(form->second.address);
    EXPECT_EQ(describe(origin), describe(form->second.origin.value_or(c.origin)));
    EXPECT_STREQ(name_of(access_of(bridge::page_access(entries, "main", origin, form->second.address))),
                 name_of(c.access));
  }
}

TEST(WebView2Addresses, OriginsOfWhatOnlyWebView2Reports) {
  const struct {
    const char* address;
    std::optional<PageOrigin> origin;
  } cases[] = {
      {"https://appshell.localhost/", PageOrigin{"appshell", "localhost", 0}},
      {"https://appshell.localhost/index.html?x=1", PageOrigin{"appshell", "localhost", 0}},
      {"https://appshell.localhost:443/", PageOrigin{"appshell", "localhost", 0}},
      // Another host under the local one is no local page.
      {"https://x.appshell.localhost/", PageOrigin{"https", "x.appshell.localhost", 0}},
      {"http://appshell.localhost/", PageOrigin{"http", "appshell.localhost", 0}},
      {"HTTPS://WWW.Velmora.com/", PageOrigin{"https", "www.velmora.com", 0}},
      {"http://www.velmora.com:80/", PageOrigin{"http", "www.velmora.com", 0}},
      {"https://www.velmora.com:80/", PageOrigin{"https", "www.velmora.com", 80}},
      {"wss://live.velmora.com:443/feed", PageOrigin{"wss", "live.velmora.com", 0}},
      {"https://www.velmora.com?q=1", PageOrigin{"https", "www.velmora.com", 0}},
      {"https://www.velmora.com#top", PageOrigin{"https", "www.velmora.com", 0}},
      {"https://www.velmora.com", PageOrigin{"https", "www.velmora.com", 0}},
      {"http://[2001:db8::1]/", PageOrigin{"http", "[2001:db8::1]", 0}},
      {"https://www.velmora.com:65535/", PageOrigin{"https", "www.velmora.com", 65535}},
      // Addresses without an authority of their own, and those that do not parse.
      {"https://www.velmora.com:65536/", std::nullopt},
      {"https://www.velmora.com:8x/", std::nullopt},
      {"blob:https://www.velmora.com/6c1d8f0e-8a7b-4f0e-9d51-0b6f2e3a9c41", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"about:srcdoc", std::nullopt},
      {"file://server/share/page.html", std::nullopt},
      {"https:///x", std::nullopt},
      {"1https://www.velmora.com/", std::nullopt},
      {"://www.velmora.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(page_origin_of(c.address)), describe(c.origin)) << c.address;
  }
}

TEST(WebView2Addresses, LocalPagesCrossToTheirHttpsFormAndBack) {
  const struct {
    const char* program;
    const char* engine;
  } cases[] = {
      {"appshell://localhost/splashscreen.html", "https://appshell.localhost/splashscreen.html"},
      {"appshell://localhost/assets/logo.png?v=2#x", "https://appshell.localhost/assets/logo.png?v=2#x"},
      {"appshell://localhost", "https://appshell.localhost"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_engine_address(c.program), c.engine);
    EXPECT_EQ(from_engine_address(c.engine), c.program);
  }
  // Any other address passes as it stands, both ways.
  for (const char* other : {"https://www.velmora.com/", "http://localhost:47301/", "about:blank",
                            "appshell://other/x", "https://appshell-localhost.example/"}) {
    EXPECT_EQ(to_engine_address(other), other);
    EXPECT_EQ(from_engine_address(other), other);
  }
}

}  // namespace
}  // namespace velmora::platform::win32
