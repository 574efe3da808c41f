#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

constexpr const char* fffd = "\xEF\xBF\xBD";

struct LossyCase {
  std::string bytes;
  std::string text;  // after the lossy conversion
};

TEST(Utf8, ReplacesEachMaximalInvalidSubpartAndKeepsValidText) {
  const LossyCase cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\0nul"s, "\0nul"s},
      {"微软雅黑 é €", "微软雅黑 é €"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // a four-byte character
      {"a\xFF" "b", "a"s + fffd + "b"},                   // a byte that never starts a character
      {"\xC0\xAF", fffd + std::string(fffd)},              // an overlong lead
      {"\xE0\x80\xAF", fffd + std::string(fffd) + fffd},  // an overlong three-byte form
      {"\xED\xA0\x80", fffd + std::string(fffd) + fffd},  // an encoded surrogate
      {"\xF4\x90\x80\x80", fffd + std::string(fffd) + fffd + fffd},  // beyond U+10FFFF
      {"\xE2\x82", fffd},                                  // a truncated character is one subpart
      {"\xE2\x82" "a", fffd + "a"s},
      {"\xF0\x9F\x98", fffd},
      {"\x80\x80", fffd + std::string(fffd)},              // lone continuation bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
  const struct {
    std::string text;
    std::size_t max;
    std::size_t cut;
  } cases[] = {
      {"", 4, 0},
      {"abc", 3, 3},
      {"abc", 2, 2},
      {"a\xC3\xA9", 2, 1},                 // é is two bytes
      {"a\xC3\xA9", 3, 3},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},  // two euro signs
      {"\xF0\x9F\x98\x80x", 3, 0},          // a four-byte character does not fit
      {"\xF0\x9F\x98\x80x", 4, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_cut(c.text, c.max), c.cut) << c.text << " / " << c.max;
  }
}

struct DecodeCase {
  const char* text;
  std::string decoded;
};

TEST(Utf8, PercentDecodesOnlyCompleteEscapes) {
  const DecodeCase cases[] = {
      {"", ""},
      {"/a%2Fb", "/a/b"},
      {"%5c%5C", "\\\\"},
      {"%00", "\0"s},
      {"%C3%A9", "\xC3\xA9"},
      {"%FF", "\xFF"},
      {"%", "%"},
      {"%4", "%4"},
      {"a%4", "a%4"},
      {"%G1", "%G1"},
      {"%%41", "%A"},
      {"%2541", "%41"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
  }
}

}  // namespace
}  // namespace velmora
