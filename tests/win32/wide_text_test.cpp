#include "platform/win32/wide_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform::win32 {
namespace {

struct RoundTrip {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

TEST(WideText, TextsCrossToUtf16AndBackWithoutLoss) {
  const RoundTrip cases[] = {
      {"empty", "", L""},
      {"ascii", "Velmora", L"Velmora"},
      {"chinese", "隐藏", L"\u9690\u85cf"},
      // U+1D11E, outside the Basic Multilingual Plane: a surrogate pair in UTF-16.
      {"astral", "a\xF0\x9D\x84\x9E" "b", L"a\xD834\xDD1E" L"b"},
      {"nul inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_wide(c.utf8), c.utf16);
    EXPECT_EQ(to_utf8(c.utf16), c.utf8);
    EXPECT_EQ(to_system_bytes(c.utf16), c.utf8);
  }
}

TEST(WideText, InvalidUtf8BecomesReplacementCharacters) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"stray continuation", "a\x80z", L"a\xFFFDz"},
      {"byte that never starts a sequence", "a\xFF" "b", L"a\xFFFD" L"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_wide(c.bytes), c.expected);
  }
}

// A lone surrogate has no UTF-8 form: text meant for reading gets U+FFFD, while a file name keeps the
// three bytes that a UTF-8 check then refuses.
TEST(WideText, ALoneSurrogateIsReplacedInTextsAndKeptInFileNames) {
  const std::wstring lone(L"x\xD800y");
  EXPECT_EQ(to_utf8(lone), "x\xEF\xBF\xBDy");
  EXPECT_EQ(to_system_bytes(lone), "x\xED\xA0\x80y");
}

}  // namespace
}  // namespace velmora::platform::win32
