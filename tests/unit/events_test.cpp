/*
 * Checks which pages get an event's script, when a listener keeps a window from closing, and where
 * the border of an undecorated window starts a resize. The hub tests register listeners or emit
 * through an EventHub over a fake shell, then read back the scripts each fake window recorded.
 * Listening, unlistening and delivery all add scripts to the same record, so many tests count it
 * before and after the step of interest. The Bridge tests send window and page events through a
 * Bridge and read the returned bool as "the close is cancelled". The border tests need no hub and
 * use plain state values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/events.hpp"
#include "bridge/resize.hpp"
#include "bridge/scripts.hpp"
#include "config/app_config.hpp"
#include "src/startup_context.hpp"
#include "tests/support/fake_shell.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Two windows over one fake shell. The hub is initialized from the shell, so `shell` must stay
// declared before `hub`. The windows are added after the hub exists, and a broadcast still reaches
// them.
class Events : public ::testing::Test {
 protected:
  // The two names come back in the generated scripts as window["deliver-fn"], the function called,
  // and window["registry-obj"], the page's listener table. The expected strings below depend on
  // them.
  Events() : hub(shell, {"deliver-fn", "registry-obj"}, config::app_config().security.remote_access) {
    main = shell.add_window("main");
    splash = shell.add_window("splashscreen");
  }
  testing::FakeShell shell;
  bridge::EventHub hub;
  std::shared_ptr<testing::FakeWindow> main;
  std::shared_ptr<testing::FakeWindow> splash;
};

TEST_F(Events, WindowEventsReachOnlyPagesWithAMatchingListener) {
  // main listens for resizes of any window, splash only for its own.
  hub.listen(*main, "appshell://resize", std::nullopt, 1);
  hub.listen(*splash, "appshell://resize", std::string("splashscreen"), 2);
  // Counted after both listen calls, because each of those runs a script of its own.
  const auto scripts_before = [&](auto& w) { return w->scripts().size(); };
  const auto main_before = scripts_before(main);
  const auto splash_before = scripts_before(splash);

  hub.emit_window_event("main", "appshell://resize", R"({"width":1,"height":2})");
  EXPECT_EQ(main->scripts().size(), main_before + 1);
  EXPECT_EQ(splash->scripts().size(), splash_before);
  // The payload travels as quoted JSON text that the page parses, which is why its quotes are
  // escaped once more here.
  EXPECT_THAT(main->scripts().back(),
              HasSubstr(R"(({event:"appshell://resize",windowLabel:"main",payload:JSON.parse("{\"width\":1,\"height\":2}")}))"));

  // Now both match: main through its open filter, splash because the event comes from its own
  // label.
  hub.emit_window_event("splashscreen", "appshell://resize", "null");
  EXPECT_EQ(main->scripts().size(), main_before + 2);
  EXPECT_EQ(splash->scripts().size(), splash_before + 1);

  hub.emit_window_event("main", "appshell://move", "null");
  EXPECT_EQ(main->scripts().size(), main_before + 2);
}

TEST_F(Events, UnlistenStopsDelivery) {
  const auto id = hub.listen(*main, "appshell://focus", std::nullopt, 9);
  ASSERT_TRUE(id);
  hub.unlisten(*main, "appshell://focus", *id);
  // Taken after unlisten, which itself sends the page a script that splices the listener out. That
  // script must still be the last one at the end, so no delivery followed it.
  const auto before = main->scripts().size();
  hub.emit_window_event("main", "appshell://focus", "null");
  EXPECT_EQ(main->scripts().size(), before);
  EXPECT_THAT(main->scripts().back(), HasSubstr("splice"));
}

TEST_F(Events, AWindowKeepsAtMostItsBoundOfListeners) {
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 4096; ++i) {
    // One event name each, so that no two random ids can meet under one key.
    auto id = hub.listen(*main, "e" + std::to_string(i), std::nullopt, 1);
    ASSERT_TRUE(id) << i;
    ids.push_back(*id);
  }
  const auto scripts = main->scripts().size();
  const auto refused = hub.listen(*main, "kickoff", std::string("main"), 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "too many listeners: a window keeps at most 4096");
  EXPECT_EQ(main->scripts().size(), scripts) << "a refused listener gets no script";
  EXPECT_TRUE(hub.listen(*splash, "goal", std::nullopt, 1)) << "each window has its own bound";

  // Shows that a freed slot can be used once: 4096 - 1 + 1 is the bound again, so the listen after
  // that is refused.
  hub.unlisten(*main, "e1", ids[1]);
  EXPECT_TRUE(hub.listen(*main, "kickoff", std::nullopt, 1));
  EXPECT_FALSE(hub.listen(*main, "kickoff", std::nullopt, 1));
}

// Two near misses come first: main listening without a label, and splash listening under main's
// label. Neither holds main open; the listener has to be in the window itself and name that
// window.
TEST_F(Events, CloseIsKeptOpenOnlyByAListenerUnderTheWindowsOwnLabel) {
  hub.listen(*main, "appshell://close-requested", std::nullopt, 1);
  hub.listen(*splash, "appshell://close-requested", std::string("main"), 2);
  EXPECT_FALSE(hub.keeps_open_on_close("main"));
  hub.listen(*main, "appshell://close-requested", std::string("main"), 3);
  EXPECT_TRUE(hub.keeps_open_on_close("main"));
  EXPECT_FALSE(hub.keeps_open_on_close("splashscreen"));
}

// The second argument is the window the event comes from, the optional fourth the one it goes to.
// Nobody has listened here, so a script is sent whether or not the page has a listener.
TEST_F(Events, EmitGoesToOneWindowOrAll) {
  hub.emit("score", std::string("main"), "3");
  EXPECT_EQ(main->scripts().size(), 1u);
  EXPECT_EQ(splash->scripts().size(), 1u);
  hub.emit("score", std::string("main"), "4", std::string("splashscreen"));
  EXPECT_EQ(main->scripts().size(), 1u);
  EXPECT_EQ(splash->scripts().size(), 2u);
  EXPECT_THAT(splash->scripts().back(), HasSubstr(R"(window["deliver-fn"])"));
}

TEST_F(Events, EveryWindowGetsTheSameScriptBuffer) {
  hub.emit("score", std::string("main"), "3");
  hub.listen(*main, "appshell://move", std::nullopt, 1);
  hub.listen(*splash, "appshell://move", std::nullopt, 2);
  hub.emit_window_event("main", "appshell://move", R"({"x":1,"y":2})");
  hub.window_created("splashscreen");
  // In both windows: the emit, a listen script of its own, the move event, the window list.
  const auto main_buffers = main->script_buffers();
  const auto splash_buffers = splash->script_buffers();
  ASSERT_EQ(main_buffers.size(), 5u);
  ASSERT_EQ(splash_buffers.size(), 4u);
  // Index 1 is left out: it holds the listen script, which differs between the windows.
  for (std::size_t i : {0, 2, 3}) EXPECT_EQ(main_buffers[i], splash_buffers[i]) << i;
}

TEST_F(Events, ReachOnlyPagesThatMayUseTheBridgeInTheirWindow) {
  main->set_url(config::main_window_url());
  // A window the site created shows the site, but no entry lists the window; another shows a stranger.
  auto created = shell.add_window("stats", config::main_window_url());
  auto stranger = shell.add_window("ads", "https://ads.example/banner");
  const auto counts = [&] {
    return std::vector<std::size_t>{main->scripts().size(), splash->scripts().size(), created->scripts().size(),
                                    stranger->scripts().size()};
  };
  // The counts are in the order main, splash, created, stranger. Only the first two may receive,
  // even though `created` shows the same address as main.
  hub.emit("session", std::string("main"), R"({"sessionToken":"s3cret"})");
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0, 0})) << "a broadcast";
  hub.emit("session", std::string("main"), "1", std::string("ads"));
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0, 0})) << "an emit to the stranger's window";
  hub.window_created("ads");
  EXPECT_EQ(stranger->scripts().size(), 1u) << "the window list is no secret, the announcement goes elsewhere";

  // A page that listened keeps its registry entry when its window moves on; the next page hears nothing.
  hub.listen(*main, "appshell://focus", std::nullopt, 1);
  const auto listened = main->scripts().size();
  // The site's address appears only in the query here, so a check that merely searched the text
  // for it would wrongly let this page through.
  main->set_url("https://elsewhere.example/?next=https://www.velmora.com/");
  hub.emit_window_event("main", "appshell://focus", "null");
  hub.listen(*main, "goal", std::nullopt, 2);
  // Neither the focus event nor the script of the new listen was sent while the foreign address
  // was showing.
  EXPECT_EQ(main->scripts().size(), listened);
  main->set_url(config::main_window_url());
  hub.emit_window_event("main", "appshell://focus", "null");
  // The first listener was still registered, so the event arrives again once the address is
  // allowed.
  EXPECT_EQ(main->scripts().size(), listened + 1);
}

TEST_F(Events, DestroyedWindowLeavesEveryPagesListAndItsRegistryGoes) {
  hub.listen(*splash, "appshell://destroyed", std::nullopt, 1);
  shell.destroy("main");
  hub.window_destroyed("main");
  // Three scripts at least: the listen, the destroyed event, then the one that filters main out of
  // the page's window list. The event must come before the list shrinks, hence the fixed places at
  // the end.
  const auto scripts = splash->scripts();
  ASSERT_GE(scripts.size(), 3u);
  EXPECT_THAT(scripts[scripts.size() - 2], HasSubstr(R"(event:"appshell://destroyed",windowLabel:"main")"));
  EXPECT_THAT(scripts.back(), HasSubstr(R"(return w.label!=="main";)"));
}

TEST_F(Events, CreatedWindowIsAnnouncedToTheOthers) {
  auto extra = shell.add_window("extra");
  hub.window_created("extra");
  // The new window gets the full list, itself included, and no announcement; the others get the
  // announcement, with a null source label.
  EXPECT_THAT(extra->scripts(), ElementsAre(HasSubstr(R"([{"label":"main"},{"label":"splashscreen"},{"label":"extra"}])")));
  EXPECT_THAT(main->scripts().back(), HasSubstr(R"(event:"appshell://window-created",windowLabel:null,payload:JSON.parse("{\"label\":\"extra\"}"))"));
}

TEST_F(Events, ListenScriptQuotesNamesAndLabels) {
  hub.listen(*main, "a:b/c", std::string("it's"), 77);
  // The label sits in single quotes, so its own quote must be escaped or it would end the string
  // early. Handler 77 is addressed as the page global "_77".
  EXPECT_THAT(main->scripts().back(), HasSubstr(R"(windowLabel:'it\'s',handler:window["_77"])"));
  EXPECT_THAT(main->scripts().back(), HasSubstr(R"(window["registry-obj"]['a:b/c'])"));
}

// The payload is placed in the script as a string literal, so any byte left unescaped could end
// the literal or change the text. The JSON library's output is the reference, including U+FFFD for
// invalid UTF-8 and a quote at the very end of a long text.
TEST(EmitScript, QuotesThePayloadTextAsTheJsonWriterDoes) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  const std::string cases[] = {
      "",
      R"({"a":[1,2.5,null,true],"b":"x"})",
      std::string("quote \" backslash \\ slash / del \x7f nul ") + '\0' + " end",
      controls,
      "UTF-8: \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xe2\x80\xa8",
      "invalid: \xff and cut \xe4\xb8",
      std::string(100000, 'p') + '"',
  };
  const bridge::DeliveryNames names{"deliver-fn", "registry-obj"};
  for (const std::string& payload : cases) {
    const std::string quoted =
        nlohmann::json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_THAT(bridge::emit_script(names, "e", std::nullopt, payload), HasSubstr("payload:JSON.parse(" + quoted + ")}"))
        << payload.substr(0, 40);
  }
}

TEST(BridgeCloseRequest, ListenerUnderOwnLabelCancelsTheClose) {
  auto context = app::build_startup_context();
  testing::FakeShell shell;
  auto main = shell.add_window("main");
  bridge::Bridge bridge(*context, shell, [](bridge::Request) {});
  platform::WindowEvent close;
  close.kind = platform::WindowEventKind::CloseRequested;
  EXPECT_FALSE(bridge.on_window_event(*main, close));
  // A listener without a label hears the event but does not cancel the close; only the one added
  // next, under "main", does.
  bridge.events().listen(*main, "appshell://close-requested", std::nullopt, 1);
  EXPECT_FALSE(bridge.on_window_event(*main, close));
  bridge.events().listen(*main, "appshell://close-requested", std::string("main"), 2);
  EXPECT_TRUE(bridge.on_window_event(*main, close));
  // The close is cancelled and the page is told, so it can decide what to do next.
  EXPECT_THAT(main->scripts().back(), HasSubstr("appshell://close-requested"));
}

// Listeners belong to the page, not the window. A new document or a dead web process drops them,
// since nothing would be left to answer the close; a finished, failed or cancelled load leaves the
// page and its listeners in place.
TEST(BridgeCloseRequest, ListenersOfAPageThatIsGoneNoLongerKeepTheWindowOpen) {
  using Kind = platform::PageEventKind;
  struct Case {
    const char* name;
    Kind kind;
    bool keeps_open_after;
  };
  const Case cases[] = {
      {"another document replaced the page", Kind::Committed, false},
      {"the page's web process died", Kind::ProcessGone, false},
      {"the page finished loading", Kind::Loaded, true},
      {"a load of another address failed", Kind::NetworkFailure, true},
      {"a load of another address was dropped", Kind::Cancelled, true},
  };
  auto context = app::build_startup_context();
  platform::WindowEvent close;
  close.kind = platform::WindowEventKind::CloseRequested;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shell and bridge are built anew for each case, so listeners dropped or kept in one case
    // cannot affect the next. The bridge is given the shell, so the shell is declared first and
    // outlives it.
    testing::FakeShell shell;
    auto main = shell.add_window("main");
    auto splash = shell.add_window("splashscreen");
    bridge::Bridge bridge(*context, shell, [](bridge::Request) {});
    bridge.events().listen(*main, "appshell://close-requested", std::string("main"), 1);
    bridge.events().listen(*splash, "appshell://close-requested", std::string("splashscreen"), 2);
    bridge.on_page_event(*main, {c.kind, "https://www.velmora.com/next"});
    EXPECT_EQ(bridge.on_window_event(*main, close), c.keeps_open_after);
    // Another window's page keeps its own listeners.
    EXPECT_TRUE(bridge.on_window_event(*splash, close));
  }
}

// The band is 5 times the scale in physical pixels, and a corner needs both coordinates inside it.
// At scale 1 and width 400, x 395 to 399 is East and 394 is not. At scale 2 the band is 10 wide,
// so x 9 is West, 10 is nothing and 390 is East. At 1.5 it is 7.5, so 7 still counts.
TEST(BorderHitTest, EightZonesInsideAFiveLogicalPixelBand) {
  using E = platform::ResizeEdge;
  const struct {
    double scale;
    int x;
    int y;
    std::optional<E> edge;
  } cases[] = {
      {1, 0, 0, E::NorthWest},      {1, 4, 4, E::NorthWest},     {1, 5, 5, std::nullopt},
      {1, 399, 0, E::NorthEast},    {1, 395, 100, E::East},      {1, 394, 100, std::nullopt},
      {1, 200, 299, E::South},      {1, 0, 299, E::SouthWest},   {1, 399, 299, E::SouthEast},
      {1, 200, 0, E::North},        {1, 0, 150, E::West},        {2, 9, 150, E::West},
      {2, 10, 150, std::nullopt},   {2, 390, 150, E::East},      {1.5, 7, 150, E::West},
  };
  for (const auto& c : cases) {
    platform::BorderState state;
    state.decorated = false;
    state.scale = c.scale;
    state.width = 400;
    state.height = 300;
    state.cursor_x = c.x;
    state.cursor_y = c.y;
    EXPECT_EQ(bridge::hit_test(state), c.edge) << c.scale << " " << c.x << "," << c.y;
  }
}

// The first row meets all three conditions, and each other row breaks exactly one, so a dropped
// check makes one known row fail.
TEST(BorderHitTest, OnlyUndecoratedResizableUnmaximizedWindowsResize) {
  const struct {
    bool decorated;
    bool resizable;
    bool maximized;
    bool acts;
  } cases[] = {
      {false, true, false, true}, {true, true, false, false}, {false, false, false, false}, {false, true, true, false}};
  for (const auto& c : cases) {
    testing::FakeShell shell;
    auto window = shell.add_window("main");
    platform::BorderState state;
    state.decorated = c.decorated;
    state.resizable = c.resizable;
    state.maximized = c.maximized;
    state.width = 400;
    state.height = 300;
    window->border = state;  // cursor at 0,0: the north-west corner
    bridge::handle_border_pointer(*window, true);
    if (c.acts) {
      // The cursor is set before the drag begins, and both calls carry the same edge.
      EXPECT_THAT(shell.calls(), ElementsAre("main.set_resize_cursor:5", "main.begin_resize_drag:5"));
    } else {
      // Not even the cursor may change when the window cannot be resized this way.
      EXPECT_THAT(shell.calls(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velmora
