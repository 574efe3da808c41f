#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/message.hpp"

namespace velmora {
namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// What a reading gives that the page can tell apart: the error text, or the envelope.
std::string outcome(const tl::expected<bridge::BridgeMessage, std::string>& read) {
  if (!read) return "error: " + read.error();
  return "cmd=" + read->cmd + " callback=" + std::to_string(read->callback) + " error=" + std::to_string(read->error) +
         " module=" + read->module.value_or("(none)");
}

// A refused page is answered from the envelope alone: for every text, reading only the envelope must give
// the page exactly what reading the whole message gives it.
TEST(BridgeMessage, TheEnvelopeAloneReadsAsTheWholeMessage) {
  const std::string head = R"({"cmd":"go","callback":1,"error":2,"pad":)";
  const std::vector<std::string> texts = {
      R"({"cmd":"go","callback":1,"error":2})",
      R"({"cmd":"appshell","callback":3,"error":4,"__appshellModule":"App","message":{"cmd":"getAppVersion"}})",
      // A later key wins over an earlier one, a structured value too.
      R"({"cmd":"a","callback":1,"error":2,"cmd":"b","callback":7})",
      R"({"cmd":"a","callback":1,"error":2,"cmd":{"x":[1,2]}})",
      R"({"cmd":"a","callback":[1],"error":2})",
      R"({"cmd":"a","callback":1,"error":{}})",
      R"({"cmd":"a","callback":1,"error":2,"__appshellModule":{"name":"App"}})",
      R"({"cmd":"a","callback":1,"error":2,"__appshellModule":null})",
      R"({"cmd":"a","callback":-1,"error":2})",
      R"({"cmd":"a","callback":1.5,"error":2})",
      R"({"cmd":"a","callback":18446744073709551616,"error":2})",
      R"({"callback":1,"error":2})",
      // The envelope's names inside the payload are the payload's own.
      R"({"pad":{"cmd":5,"callback":"x"},"cmd":"go","callback":1,"error":2,"list":[{"error":null}]})",
      // Not an object at the top.
      R"([{"cmd":"go","callback":1,"error":2}])",
      R"("a string at the top")",
      "\"" + std::string(1000, 's') + "\"",
      "42",
      "-1.5e3",
      "null",
      "true",
      "",
      "   ",
      // Faults anywhere in the text, before or after the envelope.
      head + "[1,2,}",
      head + "1e999}",
      head + "[1e999]}",
      head + "\"\xff\"}",
      head + "\"\\ud800\"}",
      head + "{}} trailing",
      head + "{}",
      R"({"cmd":"go","callback":1,"error":2,"pad":[)" + std::string(100, '{'),
      "{\"cmd\":\"go\" \"callback\":1}",
      // The nesting limit, inside the payload and at the top.
      head + nested(510) + "}",
      head + nested(511) + "}",
      head + nested(600) + "}",
      nested(512),
      nested(513),
      std::string(100000, '['),
      std::string(100000, '{'),
  };
  for (const auto& text : texts) {
    const auto whole = bridge::parse_message(text);
    const auto envelope = bridge::parse_envelope(text);
    EXPECT_EQ(outcome(envelope), outcome(whole)) << text.substr(0, 200);
    if (envelope) {
      EXPECT_TRUE(envelope->payload.empty()) << text.substr(0, 200);
    }
  }
  // Both readings agree with what the page is owed, not only with each other.
  EXPECT_EQ(outcome(bridge::parse_envelope(texts[2])), "cmd=b callback=7 error=2 module=(none)");
  EXPECT_EQ(outcome(bridge::parse_envelope(texts[12])), "cmd=go callback=1 error=2 module=(none)");
  EXPECT_EQ(outcome(bridge::parse_envelope(texts[3])), "error: invalid type: map, expected a string");
  EXPECT_EQ(outcome(bridge::parse_envelope(nested(513))), "error: message nested deeper than 512 levels");
}

}  // namespace
}  // namespace velmora
