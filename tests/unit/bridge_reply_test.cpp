/*
 * Checks how an answer leaves the bridge for a page and which pages may use the bridge at all. The
 * reply tests send a JSON text or use a Resolver on a window of a fake shell, then parse the
 * recorded script back into callback id and value. The access tests call the matching functions
 * directly with an entry list, a window label and an origin, with no shell involved. They ask both
 * the yes-or-no question and the detailed lookup where they can, so a change to one shows up
 * against the other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/remote_access.hpp"
#include "bridge/reply.hpp"
#include "bridge/request.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/real_world_addresses.hpp"
#include "tests/support/replies.hpp"

namespace velmora {
namespace {

using ::testing::HasSubstr;

// A JSON array whose compact text is exactly `size` bytes: ["xxx…"].
std::string array_of_size(std::size_t size, char fill = 'x') { return "[\"" + std::string(size - 4, fill) + "\"]"; }

TEST(ReplyEncoding, LargeObjectsAndArraysGoToThePageAsTextToParse) {
  // The limit is 10240 bytes of JSON text and is itself still allowed as a literal: 10240 goes
  // into the script as it is, 10241 is parsed by the page. The object row has 6 + 10240 + 2 =
  // 10248 bytes. A bare string of 20002 bytes stays a literal, because the kind of value counts as
  // well as its length.
  const struct {
    const char* name;
    std::string json;
    bool parsed;
  } cases[] = {
      {"array of exactly the limit", array_of_size(10240), false},
      {"array one byte over", array_of_size(10241), true},
      {"object over the limit", "{\"k\":\"" + std::string(10240, 'y') + "\"}", true},
      {"quotes and backslashes travel as they stand",
       nlohmann::json{{"t", std::string(10300, 'a') + "it's a \\ \"path\""}}.dump(), true},
      {"long string stays a literal", std::string("\"") + std::string(20000, 'z') + "\"", false},
      {"small object", R"({"a":1})", false},
  };
  testing::FakeShell shell;
  auto window = shell.add_window("main");
  for (const auto& c : cases) {
    EXPECT_EQ(bridge::parsed_by_page(c.json), c.parsed) << c.name;
    // The id is the largest 64-bit value, which a JavaScript number cannot hold exactly, so
    // rounding anywhere on the way would show.
    bridge::send_reply(*window, 18446744073709551615u, c.json);
    const auto reply = testing::parse_reply(window->scripts().back());
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->parsed_by_page, c.parsed) << c.name;
    EXPECT_EQ(reply->callback, 18446744073709551615u) << c.name;
    // Both sides are compared as parsed values: the form of escaping does not matter, but a lost
    // or doubled backslash does.
    EXPECT_EQ(reply->value, nlohmann::json::parse(c.json)) << c.name;
    if (!c.parsed) {
      EXPECT_EQ(window->scripts().back(), bridge::reply_script(18446744073709551615u, c.json)) << c.name;
    }
  }
}

TEST(ReplyEncoding, ScriptIsOneCallOfTheAnswerFunctionWithTheIdAsAString) {
  // The JSON text goes in as it stands; an apostrophe needs no escape inside double quotes.
  EXPECT_EQ(bridge::reply_script(18446744073709551615u, R"("it's")"),
            "__APPSHELL_REPLY__(\"18446744073709551615\",\"it's\");");
}

TEST(Resolver, AnswersOnceAndSendsUnserializableValuesToTheErrorCallback) {
  testing::FakeShell shell;
  auto window = shell.add_window("main");
  // Callback 1 takes a success and 2 an error, so the id in the reply tells which way it went.
  bridge::Resolver resolver(window, 1, 2);
  resolver.respond(std::string("\xff\xfe"));  // not UTF-8: the serializer refuses it
  // The failed first answer has already used up the resolver, so this call and the next must leave
  // no second script.
  resolver.respond(1);
  resolver.reject("late");
  ASSERT_EQ(window->scripts().size(), 1u);
  auto reply = testing::parse_reply(window->scripts()[0]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->callback, 2u);
  EXPECT_THAT(reply->value.get<std::string>(), HasSubstr("UTF-8"));
}

TEST(Resolver, ReplyToAGoneWindowIsDropped) {
  testing::FakeShell shell;
  auto window = shell.add_window("main");
  bridge::Resolver resolver(window, 1, 2);
  // The test keeps its own handle, so the script list can still be read once the shell has dropped
  // the window.
  shell.destroy("main");
  resolver.respond(nullptr);
  EXPECT_TRUE(window->scripts().empty());
}

TEST(RemoteAccess, SchemeAndHostRules) {
  // The first entry is tied to https; the second names no scheme and so takes http too. Hosts must
  // be equal: port 8080 makes no difference, but site.example does not cover sub.site.example.
  const std::vector<config::RemoteAccessEntry> entries = {
      {"secure.example", {"main"}, {}, true, std::string("https")},
      {"site.example", {"main", "other"}, {"p"}, false, std::nullopt},
  };
  const std::string see = ". See https://www.velmora.com/desktop/docs/remote-access and "
                          "https://www.velmora.com/desktop/docs/scopes#remote-access";
  using platform::PageOrigin;
  // This host is in no entry, so a match can come only from the origin. The address serves the
  // refusal text, which quotes it with query and fragment.
  const std::string address = "https://page.example/x?y#z";
  const struct {
    const char* label;
    std::optional<PageOrigin> origin;
    int entry;  // index of the matching entry, or -1
    std::string refusal;
  } cases[] = {
      {"main", PageOrigin{"https", "secure.example", 0}, 0, ""},
      {"main", PageOrigin{"http", "secure.example", 0}, -1, "Scope not defined for URL `" + address + "`" + see},
      {"other", PageOrigin{"http", "site.example", 8080}, 1, ""},
      {"main", PageOrigin{"https", "sub.site.example", 0}, -1, "Scope not defined for URL `" + address + "`" + see},
      {"third", PageOrigin{"https", "site.example", 0}, -1, "Scope not defined for window `third`" + see},
      // A domain seen only behind a scheme mismatch still counts as a domain match for the text.
      {"third", PageOrigin{"https", "secure.example", 0}, -1, "Scope not defined for window `third`" + see},
      {"third", PageOrigin{"https", "nowhere.example", 0}, -1,
       "Scope not defined for window `third` and URL `" + address + "`" + see},
      {"main", std::nullopt, -1, "Scope not defined for URL `" + address + "`" + see},
      {"third", std::nullopt, -1, "Scope not defined for window `third` and URL `" + address + "`" + see},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.label) + " " + (c.origin ? c.origin->scheme + "://" + c.origin->host : "-");
    auto found = bridge::find_remote_access(entries, c.label, c.origin, address);
    EXPECT_EQ(bridge::may_use_bridge(entries, c.label, c.origin), c.entry >= 0) << name;
    if (c.entry >= 0) {
      // The text after << is evaluated only when the assertion fails, so error() is not called on
      // a result that holds an entry.
      ASSERT_TRUE(found) << name << ": " << found.error();
      // The result points into the caller's list, not at a copy, so the list has to outlive it.
      EXPECT_EQ(*found, &entries[static_cast<std::size_t>(c.entry)]) << name;
    } else {
      ASSERT_FALSE(found) << name;
      EXPECT_EQ(found.error(), c.refusal) << name;
    }
  }
}

// Window and scheme fit in each row, which leaves the host as the sole ground for a refusal. An
// address is refused even when an entry spells it exactly, while 10.0.0.1.example is a name that
// merely starts like one and passes.
TEST(RemoteAccess, IpAddressesNeverMatchADomain) {
  // Entries naming addresses as domains, as a mistaken configuration could.
  const std::vector<config::RemoteAccessEntry> entries = {
      {"127.0.0.1", {"main"}, {}, true, std::nullopt},
      {"[::1]", {"main"}, {}, true, std::nullopt},
      {"10.0.0.1.example", {"main"}, {}, true, std::nullopt},
  };
  const struct {
    platform::PageOrigin origin;
    bool allowed;
  } cases[] = {
      {{"http", "127.0.0.1", 0}, false},
      {{"http", "[::1]", 0}, false},
      {{"http", "10.0.0.1.example", 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridge::may_use_bridge(entries, "main", c.origin), c.allowed) << c.origin.host;
  }
}

TEST(RemoteAccess, RealWorldAddressesByTheOriginTheEngineGivesThem) {
  const std::vector<config::RemoteAccessEntry> entries = {
      {"www.velmora.com", {"main"}, {}, true, std::nullopt},
      {"test.velmora.com", {"main"}, {}, true, std::nullopt},
  };
  for (const auto& c : testing::real_world_addresses()) {
    const bool local = bridge::is_local(c.origin);
    const auto entry = bridge::find_remote_access(entries, "main", c.origin, c.address);
    EXPECT_EQ(local, c.access == testing::Access::Local) << c.name;
    // A local page has no entry, yet the next check lets it in. A missing entry alone therefore
    // does not mean that the page is refused.
    EXPECT_EQ(entry.has_value(), c.access == testing::Access::Listed) << c.name;
    EXPECT_EQ(bridge::may_use_bridge(entries, "main", c.origin), c.access != testing::Access::Refused) << c.name;
    if (c.access == testing::Access::Refused) {
      EXPECT_EQ(entry.error(), "Scope not defined for URL `" + c.address + "`. See https://www.velmora.com/desktop/"
                               "docs/remote-access and https://www.velmora.com/desktop/docs/scopes#remote-access")
          << c.name;
    }
  }
}

}  // namespace
}  // namespace velmora
