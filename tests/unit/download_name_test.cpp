/*
 * Checks how a suggested name becomes the one offered for a download, one table row per
 * suggestion, each compared for exact equality.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/download_name.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

// Only the part after the last slash or backslash counts, and "download" stands in when nothing is
// left of it. Each control byte becomes one "_", an invalid UTF-8 byte becomes U+FFFD, and the
// result is held to 255 bytes.
TEST(DownloadFileName, OffersOnlyAPlainNameOfTheSuggestion) {
  const struct {
    std::string suggested;
    std::string offered;
  } cases[] = {
      {"match.csv", "match.csv"},
      {"比赛 数据.csv", "比赛 数据.csv"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"dir/", "download"},
      {"..", "download"},
      {"", "download"},
      {"  report .pdf  ", "report .pdf"},
      {"a\nb\x1b[31m\x7f.txt"s, "a_b_[31m_.txt"},
      {"nul\0x"s, "nul_x"},
      {"bad\xFF.bin", "bad\xEF\xBF\xBD.bin"},
      {std::string(300, 'x'), std::string(255, 'x')},
      // 85 three-byte characters are 255 bytes; the 86th does not fit and is not split.
      {[] { std::string s; for (int i = 0; i < 86; ++i) s += "\xE2\x82\xAC"; return s; }(),
       [] { std::string s; for (int i = 0; i < 85; ++i) s += "\xE2\x82\xAC"; return s; }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::download_file_name(c.suggested), c.offered) << c.suggested;
  }
}

}  // namespace
}  // namespace velmora
