#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace velmora {
namespace {

// Page scripts hide behind these names and the injected scripts' patterns expect this exact form:
// lower-case hex, version 4, the RFC 4122 variant.
TEST(RandomUuid, IsALowerCaseVersionFourUuidAndNeverRepeats) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = platform::random_uuid();
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_TRUE(seen.insert(id).second) << "repeated: " << id;
  }
}

}  // namespace
}  // namespace velmora
