#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "bridge/droppable_scripts.hpp"
#include "bridge/in_flight.hpp"
#include "config/app_config.hpp"
#include "platform/log.hpp"
#include "src/invoke.hpp"
#include "src/startup_context.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/replies.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string too_many = "too many requests in flight for this window";

std::string app_message(std::uint64_t callback) {
  return R"({"cmd":"appshell","callback":)" + std::to_string(callback) + R"(,"error":)" +
         std::to_string(callback + 1) + R"(,"__appshellModule":"App","message":{"cmd":"getAppVersion"}})";
}

// The replies among a window's scripts, by callback id.
std::map<std::uint64_t, nlohmann::json> replies_of(const testing::FakeWindow& window) {
  std::map<std::uint64_t, nlohmann::json> replies;
  for (const auto& script : window.scripts()) {
    if (auto reply = testing::parse_reply(script)) replies.emplace(reply->callback, reply->value);
  }
  return replies;
}

class BridgeBounds : public ::testing::Test {
 protected:
  BridgeBounds()
      : context(app::build_startup_context()),
        bridge(*context, shell, [this](bridge::Request r) { app::handle_invoke(shell, std::move(r)); }) {
    main = shell.add_window("main", config::main_window_url(), false);
    splash = shell.add_window("splashscreen", "appshell://localhost/splashscreen.html");
  }

  testing::FakeShell shell;
  tl::expected<config::StartupContext, std::string> context;
  bridge::Bridge bridge;
  std::shared_ptr<testing::FakeWindow> main;
  std::shared_ptr<testing::FakeWindow> splash;
};

TEST(InFlightRequests, CountsPlacesByNumberAndBytesPerWindow) {
  bridge::InFlightRequests in_flight(2, 100);
  auto a = in_flight.take("main", 60);
  ASSERT_TRUE(a);
  EXPECT_FALSE(in_flight.take("main", 50)) << "past the byte budget";
  auto b = in_flight.take("main", 40);
  ASSERT_TRUE(b);
  EXPECT_FALSE(in_flight.take("main", 0)) << "past the number";
  EXPECT_TRUE(in_flight.take("other", 100)) << "another window has its own count";

  a.reset();
  auto c = in_flight.take("main", 60);
  EXPECT_TRUE(c) << "an answered request frees its place and its bytes";

  // A request above the whole budget still goes when nothing else is in flight.
  b.reset();
  c.reset();
  auto big = in_flight.take("main", 1000);
  EXPECT_TRUE(big);
  EXPECT_FALSE(in_flight.take("main", 1));

  // A window gone: a new one of the same label starts afresh, and the old places free only the old count.
  in_flight.forget("main");
  auto fresh = in_flight.take("main", 100);
  EXPECT_TRUE(fresh);
  big.reset();
  EXPECT_TRUE(in_flight.take("main", 0));
  EXPECT_FALSE(in_flight.take("main", 1)) << "still one plus this one";
}

TEST_F(BridgeBounds, RequestsPastTheInFlightBoundAreRefusedAndEveryOneIsAnswered) {
  // Nothing runs until the shell is drained, so every request stays in flight.
  constexpr std::uint64_t sent = 200;
  for (std::uint64_t i = 0; i < sent; ++i) bridge.handle_message(*main, main->sender(), app_message(10 + 2 * i));
  auto refused_at_once = replies_of(*main);
  EXPECT_EQ(refused_at_once.size(), sent - 128);
  for (const auto& [callback, value] : refused_at_once) {
    EXPECT_EQ(callback % 2, 1u) << "refusals go to the error callback";
    EXPECT_EQ(value, too_many);
  }

  // Another window is not held up by main's flood.
  bridge.handle_message(*splash, splash->sender(), app_message(1));
  shell.run_pending();
  EXPECT_THAT(replies_of(*splash), ElementsAre(std::pair<const std::uint64_t, nlohmann::json>(1, "1.0.10")));

  const auto answered = replies_of(*main);
  EXPECT_EQ(answered.size(), sent);
  EXPECT_EQ(std::count_if(answered.begin(), answered.end(), [](const auto& r) { return r.second == "1.0.10"; }), 128);

  // Answered requests free their places.
  bridge.handle_message(*main, main->sender(), app_message(5000));
  shell.run_pending();
  EXPECT_EQ(replies_of(*main).at(5000), "1.0.10");
}

TEST_F(BridgeBounds, AnUnansweredRequestFreesItsPlaceWhenItsResolverGoes) {
  testing::FakeShell quiet;
  int kept = 0;
  bridge::Bridge dropping(*context, quiet, [&kept](bridge::Request) { ++kept; });
  auto site = quiet.add_window("main", config::main_window_url());
  for (int i = 0; i < 300; ++i) {
    dropping.handle_message(*site, site->sender(), R"({"cmd":"nope","callback":1,"error":2})");
  }
  EXPECT_EQ(kept, 300);
  EXPECT_THAT(site->scripts(), IsEmpty());
}

TEST_F(BridgeBounds, PointerMovesAreHandledOncePerTurnAndPressesAtOnce) {
  platform::BorderState state;
  state.decorated = false;
  state.width = 400;
  state.height = 300;
  main->border = state;  // cursor at 0,0: the north-west corner
  for (int i = 0; i < 50; ++i) bridge.handle_message(*main, main->sender(), "__WEBVIEW_MOUSE_MOVE__");
  bridge.handle_message(*splash, splash->sender(), "__WEBVIEW_MOUSE_MOVE__");
  EXPECT_THAT(shell.calls(), IsEmpty());
  bridge.handle_message(*main, main->sender(), "__WEBVIEW_LEFT_MOUSE_DOWN__");
  EXPECT_THAT(shell.calls(), ElementsAre("main.set_resize_cursor:5", "main.begin_resize_drag:5"));

  shell.run_pending();
  EXPECT_THAT(shell.calls(), ElementsAre("main.set_resize_cursor:5", "main.begin_resize_drag:5",
                                         "main.set_resize_cursor:5"));
  bridge.handle_message(*main, main->sender(), "__WEBVIEW_MOUSE_MOVE__");
  shell.run_pending();
  EXPECT_EQ(shell.calls().size(), 4u) << "the next turn handles the next move";

  // A move for a window that is gone by its turn does nothing.
  bridge.handle_message(*main, main->sender(), "__WEBVIEW_MOUSE_MOVE__");
  shell.destroy("main");
  shell.run_pending();
  EXPECT_EQ(shell.calls().back(), "main.destroyed");
  EXPECT_EQ(shell.calls().size(), 5u);
}

TEST(DroppableScripts, DropPastTheBacklogBoundsAndReportOncePerInterval) {
  testing::FakeShell shell;
  auto main = shell.add_window("main");
  auto now = std::chrono::steady_clock::time_point{};
  std::vector<std::string> lines;
  bridge::DroppableScripts gate([&now] { return now; }, [&lines](const std::string& line) { lines.push_back(line); });

  main->backlog = {1023, 1000};
  EXPECT_TRUE(gate.admits(*main, 100));
  main->backlog = {10, 64 * 1024 * 1024 - 100};
  EXPECT_TRUE(gate.admits(*main, 100));
  EXPECT_FALSE(gate.admits(*main, 101)) << "past the byte bound";
  main->backlog = {1024, 0};
  EXPECT_FALSE(gate.admits(*main, 1)) << "past the script bound";
  now += std::chrono::milliseconds(999);
  EXPECT_FALSE(gate.admits(*main, 1));
  EXPECT_THAT(lines, ElementsAre("window `main` is behind with its scripts: 1 refusal(s) dropped"));
  now += std::chrono::milliseconds(1);
  EXPECT_FALSE(gate.admits(*main, 1));
  EXPECT_THAT(lines, ElementsAre(::testing::_, "window `main` is behind with its scripts: 3 refusal(s) dropped"));
  main->backlog = {};
  EXPECT_TRUE(gate.admits(*main, 1));
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(BridgeBounds, RefusalsOfARefusedPageWaitForItsBacklogButAnswersDoNot) {
  const std::string stranger = "https://elsewhere.example/";
  auto other = shell.add_window("other", stranger);
  other->backlog = {1024, 0};
  platform::log_limiter().reset();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) bridge.handle_message(*other, other->sender(), app_message(7));
  bridge.handle_message(*other, other->sender(), "not json");
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(other->scripts(), IsEmpty());
  EXPECT_EQ(log, "window `other` is behind with its scripts: 1 refusal(s) dropped\n");

  other->backlog = {};
  bridge.handle_message(*other, other->sender(), app_message(7));
  bridge.handle_message(*other, other->sender(), "not json");
  ASSERT_EQ(other->scripts().size(), 2u);
  EXPECT_THAT(testing::parse_reply(other->scripts()[0])->value.get<std::string>(), StartsWith("Scope not defined"));
  EXPECT_THAT(other->scripts()[1], HasSubstr("JSON error"));

  // The site's page is answered however far behind it is.
  main->backlog = {1024, 1 << 30};
  bridge.handle_message(*main, main->sender(), app_message(20));
  shell.run_pending();
  EXPECT_EQ(replies_of(*main).at(20), "1.0.10");
}

}  // namespace
}  // namespace velmora
