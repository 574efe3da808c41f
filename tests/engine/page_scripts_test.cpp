#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/reply.hpp"
#include "tests/engine/engine_support.hpp"

namespace velmora {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The injected globals as the splash page sees them: each test runs async function bodies in the real
// page, one after the other, and reads back the JSON text each returns.

constexpr const char* helpers = R"JS(
  const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  // The bridge's own globals in creation order; the two UUID-named ones go by their role.
  const fixed = ['ipc', '__APPSHELL_POST_MESSAGE__', '__APPSHELL_METADATA__', '__APPSHELL_PATTERN__',
                 '__APPSHELL_IPC__', '__APPSHELL_REPLY__', '__APPSHELL__', '__APPSHELL_INVOKE__'];
  const role = (name) => !uuid.test(name) ? name : typeof window[name] === 'function' ? 'delivery' : 'registry';
  const bridgeGlobals = () =>
    Object.getOwnPropertyNames(window).filter((name) => fixed.includes(name) || uuid.test(name));
  const registry = () => window[bridgeGlobals().find((name) => role(name) === 'registry')];
  // Texts the page hands to the channel, stopped before the shell's relay on the document sees them.
  const capture = () => {
    const posted = [];
    const listener = (event) => {
      if (event.detail.startsWith('__WEBVIEW_')) return;
      event.stopImmediatePropagation();
      posted.push(JSON.parse(event.detail));
    };
    window.addEventListener('__appshell_ipc__', listener, true);
    return { posted, stop: () => window.removeEventListener('__appshell_ipc__', listener, true) };
  };
)JS";

struct PageRun {
  platform::Shell* shell = nullptr;
  WebKitWebView* view = nullptr;
  std::vector<std::string> bodies;
  std::vector<json> answers;
  std::string error;
  // Run on the main thread with each answer before the next body starts.
  std::function<void(PageRun&, const json&)> after_each;
};

// Runs the bodies one after the other; the program ends after the last one or at the first error.
void run_next(PageRun& run) {
  if (run.answers.size() == run.bodies.size()) return testing::close_all(*run.shell);
  const std::string source = std::string(testing::wait_for_js) + helpers + run.bodies[run.answers.size()];
  testing::call_in_page(run.view, source, [&run](testing::PageAnswer answer) {
    if (!answer) {
      run.error = answer.error();
      return testing::close_all(*run.shell);
    }
    run.answers.push_back(std::move(*answer));
    if (run.after_each) run.after_each(run, run.answers.back());
    run_next(run);
  });
}

// Starts the real program, runs the bodies in the splash page once it has loaded, then closes every
// window so that the program ends.
PageRun run_in_splash_page(std::vector<std::string> bodies,
                           std::function<void(PageRun&, const json&)> after_each = nullptr) {
  PageRun run;
  run.bodies = std::move(bodies);
  run.after_each = std::move(after_each);
  auto status = testing::run_client([&run](platform::Shell& shell) {
    run.shell = &shell;
    run.view = testing::web_view_of(shell, "splashscreen");
    if (!run.view) {
      run.error = "no splash window";
      return testing::close_all(shell);
    }
    testing::when_loaded(run.view, [&run] { run_next(run); });
  });
  if (!status) run.error = status.error();
  return run;
}

TEST(PageScripts, GlobalsComeIntoBeingInOrderWithTheirAttributes) {
  const PageRun run = run_in_splash_page({R"JS(
    const before = bridgeGlobals().map(role);
    await __APPSHELL__.event.listen('kickoff', () => {});
    const after = bridgeGlobals().map(role);
    const describe = (object, name) => {
      const d = Object.getOwnPropertyDescriptor(object, name);
      return [d.writable, d.enumerable, d.configurable];
    };
    const attributes = {};
    for (const name of bridgeGlobals()) attributes[role(name)] = describe(window, name);
    attributes.callback = describe(window, '_' + __APPSHELL__.transformCallback(() => {}, true));
    attributes.windows = describe(__APPSHELL_METADATA__, '__windows');
    const deepFrozen = (object) => Object.isFrozen(object) &&
        Object.values(object).every((value) => typeof value !== 'object' || deepFrozen(value));
    return JSON.stringify({
      before, after, attributes,
      frozen: [Object.isFrozen(ipc), Object.isFrozen(__APPSHELL_IPC__), deepFrozen(__APPSHELL_PATTERN__),
               Object.isFrozen(__APPSHELL_REPLY__)],
      pattern: __APPSHELL_PATTERN__,
      registryPrototype: Object.getPrototypeOf(registry()),
    });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  const json& page = run.answers[0];
  const json order = {"ipc",          "__APPSHELL_POST_MESSAGE__", "__APPSHELL_METADATA__",
                      "__APPSHELL_PATTERN__", "__APPSHELL_IPC__", "__APPSHELL_REPLY__",
                      "__APPSHELL__",         "__APPSHELL_INVOKE__",       "delivery"};
  EXPECT_EQ(page["before"], order);
  json with_registry = order;
  with_registry.push_back("registry");
  EXPECT_EQ(page["after"], with_registry) << "the first listen creates the registry";

  // Defined with Object.defineProperty: neither writable, enumerable nor configurable. Assigned:
  // all three. A callback property may be deleted but not overwritten.
  const json fixed = {false, false, false};
  const json assigned = {true, true, true};
  const struct {
    const char* name;
    json attributes;
  } cases[] = {
      {"ipc", fixed},
      {"__APPSHELL_POST_MESSAGE__", fixed},
      {"__APPSHELL_METADATA__", fixed},
      {"__APPSHELL_IPC__", fixed},
      {"__APPSHELL_REPLY__", fixed},
      {"__APPSHELL__", assigned},
      {"__APPSHELL_INVOKE__", assigned},
      {"delivery", fixed},
      {"registry", fixed},
      {"callback", {false, false, true}},
      {"windows", assigned},
  };
  for (const auto& c : cases) EXPECT_EQ(page["attributes"][c.name], c.attributes) << c.name;
  EXPECT_EQ(page["frozen"], json({true, true, true, true}))
      << "ipc, __APPSHELL_IPC__, __APPSHELL_PATTERN__, __APPSHELL_REPLY__";
  EXPECT_EQ(page["pattern"], json({{"pattern", "brownfield"}}));
  EXPECT_TRUE(page["registryPrototype"].is_null());
}

TEST(PageScripts, TransformCallbackRemovesAOnceCallbackBeforeCallingIt) {
  const PageRun run = run_in_splash_page({R"JS(
    const cases = [];
    for (const once of [true, false]) {
      const seen = [];
      const id = __APPSHELL__.transformCallback((value) => seen.push([value, ('_' + id) in window]), once);
      for (const value of [1, 2]) if (('_' + id) in window) window['_' + id](value);
      cases.push({ once, seen, remains: ('_' + id) in window, uint32: id >>> 0 === id });
    }
    return JSON.stringify(cases);
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0], json::parse(R"([
    {"once": true, "seen": [[1, false]], "remains": false, "uint32": true},
    {"once": false, "seen": [[1, true], [2, true]], "remains": true, "uint32": true}
  ])"));
}

TEST(PageScripts, TransformCallbackDrawsAgainAnIdTheWindowAlreadyHas) {
  // The draws are fixed here: 7 twice, as when two callbacks of a flood draw the same id, and then 9, a
  // property the page set itself.
  const PageRun run = run_in_splash_page({R"JS(
    const draws = [7, 7, 8, 9, 10];
    window.crypto.getRandomValues = (array) => { array[0] = draws.shift(); return array; };
    window._9 = 'the page\'s own';
    const names = ['first', 'second', 'third'];
    const ids = names.map((name) => __APPSHELL__.transformCallback(() => name, true));
    delete window.crypto.getRandomValues;
    return JSON.stringify({ ids, answers: ids.map((id) => window['_' + id]()), page: window._9 });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0], json::parse(R"({
    "ids": [7, 8, 10], "answers": ["first", "second", "third"], "page": "the page's own"
  })"));
}

TEST(PageScripts, InvokeLetsArgumentsOverrideTheEnvelopeAndInvokeGlobalDoesNot) {
  const PageRun run = run_in_splash_page({R"JS(
    const channel = capture();
    __APPSHELL__.invoke('score', { callback: 5, error: 6, minute: 90 });
    __APPSHELL__.invoke('score', { cmd: 'other', minute: 1 });
    __APPSHELL_INVOKE__('score', { callback: 5, error: 6, minute: 90 });
    __APPSHELL_INVOKE__({ cmd: 'whole', minute: 2 });
    const refusal = await __APPSHELL_INVOKE__(42).then(() => 'resolved', (e) => [e instanceof Error, e.message]);
    channel.stop();
    const callbacks = (m) => typeof window['_' + m.callback] === 'function' &&
        typeof window['_' + m.error] === 'function' ? 'registered' : [m.callback, m.error];
    return JSON.stringify({
      sent: channel.posted.map((m) => ({ cmd: m.cmd, minute: m.minute, callbacks: callbacks(m) })),
      firstKeys: Object.keys(channel.posted[0]),
      refusal,
    });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  const json& page = run.answers[0];
  EXPECT_EQ(page["sent"], json::parse(R"([
    {"cmd": "score", "minute": 90, "callbacks": [5, 6]},
    {"cmd": "other", "minute": 1, "callbacks": "registered"},
    {"cmd": "score", "minute": 90, "callbacks": "registered"},
    {"cmd": "whole", "minute": 2, "callbacks": "registered"}
  ])")) << "nothing is posted for a number";
  EXPECT_EQ(page["firstKeys"], json({"cmd", "callback", "error", "minute"}));
  EXPECT_EQ(page["refusal"], json({true, "Invalid argument type."}));
}

TEST(PageScripts, ReplyToAMissingCallbackWarnsAndThrowsNothing) {
  // One answer travels the whole way (the shell refuses the command into an error callback the page
  // never registered); the other is the shell's reply script for a callback that is gone, run as is.
  const std::string late_reply = json(bridge::reply_script(4242, R"("late")")).dump();
  const PageRun run = run_in_splash_page({std::string(R"JS(
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => warnings.push(args.join(' '));
    __APPSHELL__.invoke('nope', { callback: 11, error: 12 });
    await waitFor(() => warnings.length);
    let thrown = null;
    try {
      (0, eval)()JS") + late_reply + R"JS();
    } catch (error) {
      thrown = String(error);
    }
    console.warn = warn;
    return JSON.stringify({ warnings, thrown });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  const json& page = run.answers[0];
  EXPECT_TRUE(page["thrown"].is_null()) << page["thrown"];
  EXPECT_THAT(page["warnings"].get<std::vector<std::string>>(),
              ElementsAre(StartsWith("[APPSHELL] Couldn't find callback id 12 in window."),
                          StartsWith("[APPSHELL] Couldn't find callback id 4242 in window.")));
}

TEST(PageScripts, RepliesReachTheirCallbacksWholeInEveryForm) {
  // Each answer as the shell sends it: literals in a reply script, large objects and arrays as text the
  // page parses. Keys a literal would treat apart, quotes, backslashes, line separators and characters
  // beyond the BMP must arrive as they were sent, in a page whose content security policy forbids it to
  // evaluate strings as script.
  const std::string tricky = "\"it's a \\\\ \\\"path\\\" \xE2\x80\xA8 \\u2029 \xC3\xBC \xF0\x9F\x98\x80 </script>\"";
  const std::vector<std::string> texts = {
      "null",
      R"({"text":)" + tricky + "}",
      "[\"" + std::string(10236, 'x') + "\"]",
      R"({"__proto__":{"polluted":true},"constructor":{"prototype":{"x":1}},"pad":")" + std::string(12000, 'p') +
          "\",\"text\":" + tricky + "}",
      "[" + tricky + ",\"" + std::string(1 << 20, 'm') + "\"]",
      "\"" + std::string(20000, 's') + "\"",
  };
  // Read just before and after the replies go, in one turn of the main loop: the program's own scripts
  // (the splash's status line while the site is out of reach) may be on their way too.
  platform::ScriptBacklog before;
  platform::ScriptBacklog sent;
  platform::ScriptBacklog after;
  const PageRun run = run_in_splash_page(
      {R"JS(
    const policy = document.createElement('meta');
    policy.httpEquiv = 'Content-Security-Policy';
    policy.content = "script-src 'self' 'unsafe-inline'";
    document.head.appendChild(policy);
    let evalRefused = false;
    try {
      eval('1');
    } catch (error) {
      evalRefused = error instanceof EvalError;
    }
    window.received = {};
    window.warnings = [];
    console.warn = (...args) => window.warnings.push(args.join(' '));
    const ids = [];
    for (let i = 0; i < )JS" + std::to_string(texts.size()) +
           R"JS(; i++) ids.push(String(__APPSHELL__.transformCallback((value) => { received[i] = value; }, true)));
    return JSON.stringify({ ids, evalRefused });
  )JS",
       R"JS(
    await waitFor(() => Object.keys(received).length === )JS" +
           std::to_string(texts.size()) + R"JS( && warnings.length === 2);
    return JSON.stringify({
      received,
      plainPrototypes: Object.values(received).every((value) =>
          value === null || typeof value !== 'object' || Object.getPrototypeOf(value) ===
              (Array.isArray(value) ? Array.prototype : Object.prototype)),
      ownProto: Object.hasOwn(received[3], '__proto__'),
      polluted: ({}).polluted !== undefined,
      warnings,
      unreadable: await waitFor(() => window.unreadable),
    });
  )JS"},
      [&](PageRun& run, const json& answer) {
        const platform::WindowPtr splash = run.shell->find_window("splashscreen");
        if (run.answers.size() == 2) after = splash->script_backlog();
        if (run.answers.size() != 1) return;
        before = splash->script_backlog();
        for (std::size_t i = 0; i < texts.size(); ++i) {
          bridge::send_reply(*splash, std::stoull(answer["ids"][i].get<std::string>()), texts[i]);
        }
        // Callbacks that are gone, in both forms.
        bridge::send_reply(*splash, 987654321, "\"gone\"");
        bridge::send_reply(*splash, 987654322, texts[4]);
        sent = splash->script_backlog();
        // A text a page could not hold as it stands: bytes that are not UTF-8, and a NUL.
        splash->run_function({"window.unreadable = text;", {{"text", std::string("a\xff" "b\0c", 5)}}});
      });
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 2u);
  EXPECT_EQ(run.answers[0]["evalRefused"], true) << "the page's policy is in force";
  const json& page = run.answers[1];
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(page["received"][std::to_string(i)], json::parse(texts[i])) << "reply " << i;
  }
  EXPECT_TRUE(bridge::parsed_by_page(texts[3]) && bridge::parsed_by_page(texts[4]) && !bridge::parsed_by_page(texts[2]));
  EXPECT_EQ(page["plainPrototypes"], true);
  EXPECT_EQ(page["ownProto"], true) << "parsed text makes __proto__ a key of its own";
  EXPECT_EQ(page["polluted"], false);
  EXPECT_EQ(page["unreadable"], "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c") << "each byte that cannot be read is a U+FFFD";
  // Every reply counts in the backlog until the page has run it, and no longer once it has: only the
  // program's own short scripts may still be counted then.
  EXPECT_EQ(sent.scripts - before.scripts, texts.size() + 2);
  EXPECT_GT(sent.bytes - before.bytes, std::size_t{2} << 20);
  EXPECT_LT(after.bytes, std::size_t{64} << 10);
  EXPECT_THAT(page["warnings"].get<std::vector<std::string>>(),
              ElementsAre(StartsWith("[APPSHELL] Couldn't find callback id 987654321 in window."),
                          StartsWith("[APPSHELL] Couldn't find callback id 987654322 in window.")));
}

TEST(PageScripts, LaterListenersAreCalledFirstEachWithItsOwnId) {
  const PageRun run = run_in_splash_page({R"JS(
    const calls = [];
    for (const who of ['first', 'second']) {
      await __APPSHELL__.event.listen('derby', (event) => calls.push({ who, id: event.id, event }));
    }
    await __APPSHELL__.event.emit('derby', { minute: 90 });
    await waitFor(() => calls.length >= 2);
    return JSON.stringify({
      order: calls.map((call) => call.who),
      ids: calls.map((call) => call.id),
      registered: registry().derby.map((record) => record.id),
      sameObject: calls.length === 2 && calls[0].event === calls[1].event,
      payload: calls[0].event.payload,
    });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  const json& page = run.answers[0];
  EXPECT_EQ(page["order"], json({"second", "first"}));
  ASSERT_EQ(page["registered"].size(), 2u);
  EXPECT_NE(page["registered"][0], page["registered"][1]);
  EXPECT_EQ(page["ids"], json({page["registered"][1], page["registered"][0]}));
  EXPECT_TRUE(page["sameObject"]);
  EXPECT_EQ(page["payload"], json({{"minute", 90}}));
}

TEST(PageScripts, EventPayloadKeysArriveAsOwnDataProperties) {
  const PageRun run = run_in_splash_page({R"JS(
    const received = [];
    await __APPSHELL__.event.listen('keys', (event) => received.push(event.payload));
    const sent = JSON.parse('{"__proto__":{"polluted":true},"constructor":{"prototype":{"x":1}},"toString":"text"}');
    await __APPSHELL__.event.emit('keys', sent);
    await waitFor(() => received.length);
    const payload = received[0];
    return JSON.stringify({
      keys: Object.getOwnPropertyNames(payload),
      plainPrototype: Object.getPrototypeOf(payload) === Object.prototype,
      inherited: payload.polluted === undefined && ({}).polluted === undefined,
      own: JSON.stringify(Object.getOwnPropertyDescriptor(payload, '__proto__').value),
    });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  const json& page = run.answers[0];
  EXPECT_EQ(page["keys"], json({"__proto__", "constructor", "toString"}));
  EXPECT_TRUE(page["plainPrototype"]);
  EXPECT_TRUE(page["inherited"]);
  EXPECT_EQ(page["own"], R"({"polluted":true})");
}

TEST(PageScripts, TheDeliveryFunctionsSourceDoesNotNameTheRegistry) {
  const PageRun run = run_in_splash_page({R"JS(
    await __APPSHELL__.event.listen('goal', () => {});
    const named = (role_) => bridgeGlobals().find((name) => role(name) === role_);
    return JSON.stringify({
      registry: typeof named('registry'),
      inSource: String(window[named('delivery')]).includes(named('registry')),
    });
  )JS"});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0], json::parse(R"({"registry": "string", "inSource": false})"));
}

}  // namespace
}  // namespace velmora
