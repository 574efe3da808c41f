#include <gtest/gtest.h>

#include "platform/gtk/page_origin.hpp"
#include "tests/support/real_world_addresses.hpp"

namespace velmora {
namespace {

std::string describe(const std::optional<platform::PageOrigin>& origin) {
  if (!origin) return "opaque";
  return origin->scheme + " " + origin->host + " " + std::to_string(origin->port);
}

// The origins the unit tests decide access on are the ones WebKit gives.
TEST(PageOrigin, WebKitGivesRealWorldAddressesTheOriginsAccessIsDecidedOn) {
  for (const auto& c : testing::real_world_addresses()) {
    EXPECT_EQ(describe(platform::gtk::page_origin_of(c.address.c_str())), describe(c.origin)) << c.name;
  }
}

TEST(PageOrigin, SerializedOriginsReadBackAsThemselves) {
  const struct {
    const char* serialized;
    std::optional<platform::PageOrigin> origin;
  } cases[] = {
      {"https://www.velmora.com", platform::PageOrigin{"https", "www.velmora.com", 0}},
      {"http://localhost:47301", platform::PageOrigin{"http", "localhost", 47301}},
      {"http://[::1]:8080", platform::PageOrigin{"http", "[::1]", 8080}},
      {"appshell://localhost", platform::PageOrigin{"appshell", "localhost", 0}},
      {"null", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(platform::gtk::page_origin_of(c.serialized)), describe(c.origin)) << c.serialized;
  }
  EXPECT_EQ(describe(platform::gtk::page_origin_of(nullptr)), "opaque");
}

}  // namespace
}  // namespace velmora
