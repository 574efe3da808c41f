/*
 * Feeds raw page messages into a bridge over a fake shell and checks the scripts that come back to
 * the posting window. Most tests go through route(), which builds the window, hands its sender and
 * the text to the bridge, drains the shell and parses the last script. A message ends in a reply
 * to one of its two callbacks, in a console error when it cannot be read, or in silence. Tests
 * that need a sender unlike the window, or a handler of their own, set up the bridge themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "config/app_config.hpp"
#include "src/invoke.hpp"
#include "src/startup_context.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/replies.hpp"

namespace velmora {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Tail of the scope refusals. Rows that compare the whole text depend on it to the character.
const std::string see = ". See https://www.velmora.com/desktop/docs/remote-access and "
                        "https://www.velmora.com/desktop/docs/scopes#remote-access";

// The success callback is 7 and the error callback 8, so the id of a reply shows which one was
// chosen. `extra` is spliced in before the closing brace and must bring its own leading comma, as
// in `,"a":1`. The command goes through dump(), so quotes in it cannot break the message.
std::string message(const std::string& cmd, const std::string& extra = "") {
  return R"({"cmd":)" + nlohmann::json(cmd).dump() + R"(,"callback":7,"error":8)" + extra + "}";
}

// `reply` stays empty both when nothing was sent and when the last script is no reply, such as a
// console error. A test that has to tell these apart looks at `scripts`.
struct Routed {
  std::vector<std::string> scripts;
  std::optional<testing::Reply> reply;
};

// Sends one text from a window showing `url` and drains the shell.
Routed route(const std::string& label, const std::string& url, const std::string& text) {
  // Built on the first call and shared by all later ones, so what a message changed in it would be
  // seen by the next. The shell below is new each time, which keeps windows and scripts apart.
  static auto context = app::build_startup_context();
  testing::FakeShell shell;
  auto window = shell.add_window(label, url);
  // A window called main exists in each run, whichever window posts; adding it twice is avoided
  // when main is the poster.
  if (label != "main") shell.add_window("main", config::main_window_url(), false);
  // The handler holds the shell by reference, so the shell has to be declared before the bridge
  // and thus be destroyed after it.
  bridge::Bridge bridge(*context, shell, [&shell](bridge::Request r) { app::handle_invoke(shell, std::move(r)); });
  bridge.handle_message(*window, window->sender(), text);
  // Scripts are read after this, because work still queued in the shell could add to them.
  shell.run_pending();
  Routed routed{window->scripts(), std::nullopt};
  if (!routed.scripts.empty()) routed.reply = testing::parse_reply(routed.scripts.back());
  return routed;
}

// One message with the page it comes from and the answer it must get. `value` is compared as a
// whole and plays no part when `callback` is 0.
struct Case {
  const char* name;
  std::string label;
  std::string url;
  std::string text;
  std::uint64_t callback;  // 0: no reply at all
  nlohmann::json value;
};

// The rows pin the order of the checks. The page-loaded notice is taken out first, as it stays
// silent even from an unlisted host. Then comes access, then the module key, then the plugin
// prefix, and what is left is looked up as a command. Moving access behind the module would let an
// unlisted page read the version.
TEST(BridgeRouting, AnswersEachMessageInTheFixedOrder) {
  const std::string site = config::main_window_url();
  const std::string local = "appshell://localhost/splashscreen.html";
  // Query and fragment are there to show that a refusal quotes the full address and not just the
  // origin.
  const std::string stranger = "https://elsewhere.example/page?q=1#top";
  // A plugin name is what remains after the repeated prefix is removed, up to the first bar:
  // `plugin:plugin:a|b|c` gives `a`. The same plugin call gets a different error by page: the site
  // fails on the scope, while a local page gets as far as the search for the plugin.
  const Case cases[] = {
      {"unknown command from the site", "main", site, message("nope"), 8, "command nope not found"},
      {"unknown command from a local page", "splashscreen", local, message("nope"), 8, "command nope not found"},
      {"unlisted host in main", "main", stranger, message("close_splashscreen"), 8,
       "Scope not defined for URL `" + stranger + "`" + see},
      {"IP address host", "main", "http://127.0.0.1:8080/", message("close_splashscreen"), 8,
       "Scope not defined for URL `http://127.0.0.1:8080/`" + see},
      {"listed host in a window the entries do not name", "splashscreen", site, message("x"), 8,
       "Scope not defined for window `splashscreen`" + see},
      {"neither window nor host", "other", stranger, message("x"), 8,
       "Scope not defined for window `other` and URL `" + stranger + "`" + see},
      {"refusal comes before the module", "main", stranger,
       message("appshell", R"(,"__appshellModule":"App","message":{"cmd":"getAppVersion"})"), 8,
       "Scope not defined for URL `" + stranger + "`" + see},
      {"module from the site", "main", site,
       message("appshell", R"(,"__appshellModule":"App","message":{"cmd":"getAppVersion"})"), 7, "1.0.10"},
      {"module wins over a plugin name", "splashscreen", local,
       message("plugin:x", R"(,"__appshellModule":"App","message":{"cmd":"getAppName"})"), 7, "Velmora"},
      {"plugin from the site", "main", site, message("plugin:foo|bar"), 8, "Not allowed by the scope"},
      {"plugin from a local page", "splashscreen", local, message("plugin:foo|bar"), 8, "plugin foo not found"},
      {"every plugin: prefix removed", "splashscreen", local, message("plugin:plugin:a|b|c"), 8,
       "plugin a not found"},
      {"page-loaded notice is never answered", "main", stranger, message("__initialized", R"(,"url":"x")"), 0,
       nullptr},
      {"page-loaded notice without url", "splashscreen", local, message("__initialized"), 0, nullptr},
  };
  for (const auto& c : cases) {
    const Routed routed = route(c.label, c.url, c.text);
    // Silence is checked on the scripts, since a missing reply alone would also fit a console
    // error.
    if (c.callback == 0) {
      EXPECT_TRUE(routed.scripts.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(routed.reply) << c.name << ": " << (routed.scripts.empty() ? "" : routed.scripts.back());
    EXPECT_EQ(routed.reply->callback, c.callback) << c.name;
    EXPECT_EQ(routed.reply->value, c.value) << c.name;
  }
}

// A message that cannot be read in full gets no reply, even when its callback ids are there and
// valid.
TEST(BridgeRouting, MalformedMessagesGoToTheConsoleOnly) {
  const std::string site = config::main_window_url();
  // `fault` is just the start of the text. An id of 18446744073709551616 is one more than 64 bits
  // hold, so the parser reads it as a floating-point number and it fails by type, like 1.5; -1 is
  // an integer and fails by value. The long bare number overflows while parsing, before anything
  // asks whether the message is an object.
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"not json", "JSON error: "},
      {R"({"cmd":"x","callback":1})", "JSON error: missing field `error`"},
      {R"({"callback":1,"error":2})", "JSON error: missing field `cmd`"},
      {R"({"cmd":3,"callback":1,"error":2})", "JSON error: invalid type"},
      {R"({"cmd":"x","callback":-1,"error":2})", "JSON error: invalid value"},
      {R"({"cmd":"x","callback":1,"error":2,"payload":1e999})", "JSON error: number overflow"},
      {"7000000000e0000000000065936054498527951067", "JSON error: number overflow"},
      {R"({"cmd":"x","callback":1.5,"error":2})", "JSON error: invalid type"},
      {R"({"cmd":"x","callback":1,"error":18446744073709551616})", "JSON error: invalid type"},
      {R"([1,2])", "JSON error: invalid type"},
      {R"({"cmd":"x","callback":1,"error":2,"__appshellModule":5})", "JSON error: invalid type"},
  };
  for (const auto& c : cases) {
    const Routed routed = route("main", site, c.text);
    // Has to stop the test on failure, because the next line reads the first script.
    ASSERT_EQ(routed.scripts.size(), 1u) << c.text;
    EXPECT_THAT(routed.scripts[0], StartsWith("console.error(\"" + c.fault)) << c.text;
    EXPECT_FALSE(routed.reply) << c.text;
  }
}

// Arrays nested `levels` deep around a number.
std::string nested(std::size_t levels) { return std::string(levels, '[') + "0" + std::string(levels, ']'); }

TEST(BridgeRouting, MessagesPastTheSizeOrDepthLimitAreUnreadable) {
  const std::string site = config::main_window_url();
  const std::string too_deep = "console.error(\"JSON error: message nested deeper than 512 levels\");";
  // 64 shifted left by 20 is 67108864, the number the console text names.
  const std::size_t limit = std::size_t{64} << 20;
  // A valid message of exactly `size` bytes: an unknown command with a string argument filling it up.
  const auto sized = [](std::size_t size) {
    // The message ends in a brace that is cut off so that the string can be filled. With h bytes
    // in `head` the parts add up to (h - 1) + (size - h - 1) + 2 = size. `size` must be at least h
    // + 1, or the unsigned subtraction wraps.
    const std::string head = message("go", R"(,"pad":")");
    return head.substr(0, head.size() - 1) + std::string(size - head.size() - 1, 'p') + "\"}";
  };
  // Nesting of 511 inside the message object makes 512 levels and is answered; 512 makes 513 and
  // is not. The unclosed row expects the depth error and not a syntax error, so depth has to be
  // noticed before the end of the text is reached.
  const struct {
    const char* name;
    std::string text;
    std::string console;  // empty: answered through the error callback
  } cases[] = {
      // The message object is the first level.
      {"512 levels", message("go", ",\"p\":" + nested(511)), ""},
      {"513 levels", message("go", ",\"p\":" + nested(512)), too_deep},
      {"513 levels of objects", message("go", ",\"p\":" + [] {
                                          std::string t;
                                          // Objects count like arrays: 512 of them inside the
                                          // message make 513 levels.
                                          for (int i = 0; i < 512; ++i) t += "{\"a\":";
                                          return t + "0" + std::string(512, '}');
                                        }()),
       too_deep},
      {"a million levels, not even closed", std::string(1'000'000, '['), too_deep},
      {"a million levels", nested(1'000'000), too_deep},
      // An event payload is written out again for every receiving page: the limit holds before that.
      {"an emit a million levels deep",
       message("appshell", R"(,"__appshellModule":"Event","message":{"cmd":"emit","event":"x","payload":)" +
                               nested(1'000'000) + "}"),
       too_deep},
      {"exactly the size limit", sized(limit), ""},
      {"one byte over the size limit", sized(limit + 1),
       "console.error(\"JSON error: message longer than the limit of 67108864 bytes\");"},
  };
  for (const auto& c : cases) {
    const Routed routed = route("main", site, c.text);
    ASSERT_EQ(routed.scripts.size(), 1u) << c.name;
    // A text within the limits is known by getting as far as the command lookup, which has no
    // `go`.
    if (c.console.empty()) {
      ASSERT_TRUE(routed.reply) << c.name;
      EXPECT_EQ(routed.reply->value, "command go not found") << c.name;
    } else {
      EXPECT_EQ(routed.scripts[0], c.console) << c.name;
    }
  }
}

// A page chooses these values and could otherwise have ten million characters copied into a reply
// or a console line. Each place that quotes one has its own row, because each has to cut for
// itself.
TEST(BridgeRouting, PageValuesAreQuotedOnlyUpToAShortPrefix) {
  const std::string site = config::main_window_url();
  const std::string big(10'000'000, 'x');
  // The cut keeps 200 characters and marks the rest with an ellipsis, which is not counted in the
  // 200.
  const std::string prefix(200, 'x');
  // The limit covers the address from its first character: 26 go to scheme, host and slash, so 174
  // of the filling remain.
  const std::string stranger = "https://elsewhere.example/" + big;
  const struct {
    const char* name;
    std::string label;
    std::string url;
    std::string text;
    std::string fault;  // the text of the console error or of the refusal
  } cases[] = {
      {"unknown command", "main", site, message(big), "command " + prefix + "\u2026 not found"},
      {"unknown module", "main", site, message("appshell", R"(,"message":{},"__appshellModule":")" + big + "\""),
       "The `" + prefix + "\u2026` module is not enabled. You must enable one of its APIs in the allowlist."},
      {"plug-in name", "splashscreen", "appshell://localhost/splashscreen.html", message("plugin:" + big),
       "plugin " + prefix + "\u2026 not found"},
      {"page address", "main", stranger, message("go"),
       "Scope not defined for URL `" + stranger.substr(0, 200) + "\u2026`" + see},
      {"id of the wrong type", "main", site, R"({"cmd":"x","callback":")" + big + R"(","error":1})",
       "JSON error: invalid type: string \"" + prefix + "\u2026\", expected u64"},
      // The parser quotes the token it stopped in; the description is cut with it.
      {"syntax error in a long token", "main", site, R"({"cmd":")" + big + "\x01", "JSON error: " + [] {
         // The control character follows 8 characters of opening and 10000000 of filling, hence
         // column 10000009. The wording is the JSON library's own, so an update of that library
         // can change this row.
         const std::string head =
             "parse error at line 1, column 10000009: syntax error while parsing value - invalid string: control "
             "character U+0001 (SOH) must be escaped to \\u0001; last read: '\"";
         // Here the 200 characters cover the whole description and not just the quoted token, so
         // the filling gets what the fixed words leave over.
         return head + std::string(200 - head.size(), 'x') + "\u2026";
       }()},
  };
  for (const auto& c : cases) {
    const Routed routed = route(c.label, c.url, c.text);
    ASSERT_EQ(routed.scripts.size(), 1u) << c.name;
    // Whether a row expects a reply or a console error is not stated in the table; the script
    // decides which form `fault` is compared in.
    if (routed.reply) {
      EXPECT_EQ(routed.reply->value, c.fault) << c.name;
    } else {
      // dump() adds the quotes and escapes, since the fault text may itself hold quotes and
      // backslashes.
      EXPECT_EQ(routed.scripts[0], "console.error(" + nlohmann::json(c.fault).dump() + ");") << c.name;
    }
  }
}

// While a page is being replaced, the address of the view and the page that posted can differ.
// Going by the view would give a stranger the site's rights in the first row and refuse the site
// in the second.
TEST(BridgeRouting, AccessGoesByThePageThatPostedNotByTheViewsAddress) {
  static auto context = app::build_startup_context();
  const std::string site = config::main_window_url();
  const std::string stranger = "https://elsewhere.example/";
  const platform::PageSender from_site{platform::PageOrigin{"https", "www.velmora.com", 0}, site};
  const platform::PageSender from_stranger{platform::PageOrigin{"https", "elsewhere.example", 0}, stranger};
  // With no origin the page is refused, though its address is still quoted. With no text the
  // bridge reports the length limit, the same words as for a text it measured itself.
  const struct {
    const char* name;
    std::string shown;  // what the view shows when the message arrives
    platform::PageSender sender;
    std::optional<std::string> text;
    std::string script_start;
  } cases[] = {
      // The view may already be on its way to another page while the last one still posts.
      {"the stranger posts while the site loads", site, from_stranger, message("go"),
       "__APPSHELL_REPLY__(\"8\",\"Scope not defined for URL `https://elsewhere.example/`"},
      {"the site posts while a stranger loads", stranger, from_site, message("go"),
       "__APPSHELL_REPLY__(\"8\",\"command go not found\")"},
      {"an origin the engine made opaque", site, {std::nullopt, "data:text/html,x"}, message("go"),
       "__APPSHELL_REPLY__(\"8\",\"Scope not defined for URL `data:text/html,x`"},
      {"a text the engine held back as too long", site, from_site, std::nullopt,
       "console.error(\"JSON error: message longer than the limit of 67108864 bytes\");"},
  };
  for (const auto& c : cases) {
    testing::FakeShell shell;
    auto window = shell.add_window("main", c.shown);
    bridge::Bridge bridge(*context, shell, [&shell](bridge::Request r) { app::handle_invoke(shell, std::move(r)); });
    // The view points into the table's string, which outlives the call. An absent text has to stay
    // absent: an empty one would be a different message.
    bridge.handle_message(*window, c.sender, c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
    shell.run_pending();
    ASSERT_EQ(window->scripts().size(), 1u) << c.name;
    EXPECT_THAT(window->scripts()[0], StartsWith(c.script_start)) << c.name;
  }
}

// Neither text is JSON, so the parser would answer with a console error. No script at all means
// they are taken out before parsing.
TEST(BridgeRouting, MouseTextsNeverReachTheRouter) {
  for (const char* text : {"__WEBVIEW_MOUSE_MOVE__", "__WEBVIEW_LEFT_MOUSE_DOWN__"}) {
    EXPECT_TRUE(route("main", config::main_window_url(), text).scripts.empty()) << text;
  }
}

TEST(BridgeRouting, PayloadCarriesEveryOtherKeyToTheHandler) {
  static auto context = app::build_startup_context();
  testing::FakeShell shell;
  auto window = shell.add_window("main", config::main_window_url());
  // Starts as JSON null, so the comparison at the end also fails if the handler is not called.
  nlohmann::json seen;
  bridge::Bridge bridge(*context, shell, [&](bridge::Request r) { seen = r.payload; });
  // The shell is not drained afterwards: the handler has to run inside this call. `cmd`,
  // `callback` and `error` are taken out of the payload, and the nested value arrives unchanged.
  bridge.handle_message(*window, window->sender(), message("go", R"(,"a":1,"b":{"c":[true]})"));
  EXPECT_EQ(seen, nlohmann::json::parse(R"({"a":1,"b":{"c":[true]}})"));
}

}  // namespace
}  // namespace velmora
