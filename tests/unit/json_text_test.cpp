/*
 * Compares json_text with the JSON library's own writer over scalars, escapes, broken UTF-8,
 * nesting and size.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/json_text.hpp"

namespace velmora {
namespace {

using nlohmann::json;

// The reference form: no indentation, non-ASCII text left as it is, and invalid UTF-8 replaced by
// U+FFFD, where the library's default would throw.
std::string library_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(JsonText, WritesWhatTheJsonLibraryWrites) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  json deep = json::array();
  // Each pass wraps the previous value in a new array, giving 600 levels.
  for (int i = 0; i < 600; ++i) deep = json::array({deep, i});
  const json cases[] = {
      nullptr,
      true,
      0,
      -42,
      18446744073709551615u,
      1.5,
      -0.0,
      1e300,
      json::object(),
      json::array(),
      "",
      controls,
      "quote \" backslash \\ slash / del \x7f",
      "UTF-8: \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xe2\x80\xa8",
      "invalid: \xff and cut \xe4\xb8",
      json::parse(R"({"b":[1,{"c":null,"a":[]}],"a":{"x":"y","\n":{}},"__proto__":{"k":[true,false]}})"),
      json{{"key \xff", "value \xc0\xaf"}, {"", json::array({json::object(), json::array()})}},
      deep,
      std::string(1 << 20, 'p'),
  };
  for (const json& value : cases) {
    // The failure text is cut to 60 bytes because one case is a megabyte long.
    EXPECT_EQ(bridge::json_text(value), library_text(value)) << library_text(value).substr(0, 60);
  }
}

}  // namespace
}  // namespace velmora
