#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/limits.hpp"
#include "base/page_text.hpp"
#include "platform/log.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

const std::string ellipsis = "\u2026";

TEST(PageText, ShortenKeepsShortTextsAndCutsLongOnesOnCharacterBoundaries) {
  const std::string a199(199, 'a');
  const std::string e200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\u00e9";
    return s;
  }();
  const struct {
    const char* name;
    std::string text;
    std::string shortened;
  } cases[] = {
      {"empty", "", ""},
      {"exactly at the limit", std::string(200, 'x'), std::string(200, 'x')},
      {"one over", std::string(201, 'x'), std::string(200, 'x') + ellipsis},
      {"ten megabytes", std::string(10'000'000, 'y'), std::string(200, 'y') + ellipsis},
      // Two-byte characters count once each; the cut never lands inside one.
      {"200 two-byte characters", e200, e200},
      {"201 two-byte characters", e200 + "\u00e9", e200 + ellipsis},
      {"a four-byte character at the cut", a199 + "\U0001F600\U0001F600", a199 + "\U0001F600" + ellipsis},
      // A stray byte is one character of its own, never joined to the next.
      {"invalid bytes", a199 + "\xFF\x80" + "b", a199 + "\xFF" + ellipsis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shorten(c.text), c.shortened) << c.name;
  }
}

TEST(PageText, LogTextEscapesEveryControlCharacterAndCutsTheEscapedForm) {
  const struct {
    const char* name;
    std::string text;
    std::string logged;
  } cases[] = {
      {"plain text", "assets/logo.svg", "assets/logo.svg"},
      {"non-ASCII letters stay", "\u5206\u6790/\u00e9", "\u5206\u6790/\u00e9"},
      {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"terminal title and colour", "\x1b]0;x\x07\x1b[31m", "\\x1b]0;x\\x07\\x1b[31m"},
      {"NUL and DEL", "a\0b\x7f"s, "a\\x00b\\x7f"},
      {"C1 controls (CSI, NEL)", "\u009b2J\u0085", "\\u009b2J\\u0085"},
      {"backslashes are doubled, so escapes read one way", "\\x1b", "\\\\x1b"},
      {"bytes outside UTF-8", "a\xff\xc3(", "a\\xff\\xc3("},
      {"cut at the byte limit", std::string(1000, 'z'), std::string(160, 'z') + ellipsis},
      // An escape is never cut apart: 159 bytes and then a four-byte escape that would pass 160.
      {"escape at the cut", std::string(159, 'z') + "\x1b", std::string(159, 'z') + ellipsis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log_text(c.text), c.logged) << c.name;
  }
}

TEST(LineLimiter, WritesABurstPerWindowAndCountsWhatItLeftOut) {
  using namespace std::chrono_literals;
  platform::LineLimiter limiter;
  const auto start = platform::LineLimiter::Clock::time_point{} + 1h;
  const std::size_t burst = limits::log_lines_per_window;
  for (std::size_t i = 0; i < burst; ++i) ASSERT_EQ(limiter.admit("miss", start), 0u) << i;
  EXPECT_EQ(limiter.admit("miss", start + 1s), std::nullopt);
  EXPECT_EQ(limiter.admit("miss", start + 2s), std::nullopt);
  // Another kind has a window of its own.
  EXPECT_EQ(limiter.admit("other", start + 2s), 0u);
  // A new window writes again and reports the two lines left out, once.
  const auto later = start + limits::log_window;
  EXPECT_EQ(limiter.admit("miss", later), 2u);
  EXPECT_EQ(limiter.admit("miss", later), 0u);
}

}  // namespace
}  // namespace velmora
