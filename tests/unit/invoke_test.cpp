/*
 * Checks the command handler that closes the splash window, shows the main one and answers the
 * calling page. Each call goes to handle_invoke, which only queues the work; run_pending then
 * carries it out on the fake shell. The tests read the order of the recorded shell calls and the
 * reply script left in the calling window. A run that fails midway writes to stderr and leaves no
 * reply.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/request.hpp"
#include "src/invoke.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/replies.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Main starts hidden and splash visible, so main being visible later proves that the task showed
// it.
class HandleInvoke : public ::testing::Test {
 protected:
  HandleInvoke() {
    main = shell.add_window("main", "https://www.velmora.com/?channel=desktop", false);
    splash = shell.add_window("splashscreen", "appshell://localhost/splashscreen.html", true);
  }

  void invoke(const std::string& cmd, nlohmann::json payload = nlohmann::json::object()) {
    // The reply goes to callback 11 on success and to 22 on refusal.
    app::handle_invoke(shell, {cmd, main, std::move(payload), bridge::Resolver(main, 11, 22)});
  }

  testing::FakeShell shell;
  std::shared_ptr<testing::FakeWindow> main;
  std::shared_ptr<testing::FakeWindow> splash;
};

TEST_F(HandleInvoke, CloseSplashscreenClosesSplashThenShowsMainThenAnswersNull) {
  invoke("close_splashscreen", {{"ignored", 1}});
  EXPECT_TRUE(shell.calls().empty()) << "the handler must only start the task";
  shell.run_pending();
  EXPECT_THAT(shell.calls(), ElementsAre("splashscreen.close", "splashscreen.destroyed", "main.show"));
  EXPECT_TRUE(main->visible());
  ASSERT_EQ(main->scripts().size(), 1u);
  const auto reply = testing::parse_reply(main->scripts()[0]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->callback, 11u);
  EXPECT_EQ(reply->value, nullptr);
}

// A missing splash is no error: the second run goes straight to showing main, so a page that calls
// again still gets its answer.
TEST_F(HandleInvoke, SecondCallSkipsTheMissingSplashAndStillAnswersNull) {
  invoke("close_splashscreen");
  shell.run_pending();
  invoke("close_splashscreen");
  shell.run_pending();
  EXPECT_THAT(shell.calls(), ElementsAre("splashscreen.close", "splashscreen.destroyed", "main.show", "main.show"));
  ASSERT_EQ(main->scripts().size(), 2u);
  const auto reply = testing::parse_reply(main->scripts()[1]);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->callback, 11u);
  EXPECT_EQ(reply->value, nullptr);
}

// Names are matched exactly, so a change of case, a trailing space or an extra letter is refused.
// Here the callbacks are 1 and 2, and the refusal must arrive at 2 without any shell call.
TEST_F(HandleInvoke, OtherNamesAreRefusedWithTheNameAsSent) {
  const struct {
    std::string name;
    std::string refusal;
  } cases[] = {
      {"Close_Splashscreen", "command Close_Splashscreen not found"},
      {"close_splashscreen ", "command close_splashscreen  not found"},
      {"close_splashscreenx", "command close_splashscreenx not found"},
      {"", "command  not found"},
      {"say \"hi\"", "command say \"hi\" not found"},
  };
  for (const auto& c : cases) {
    testing::FakeShell fresh;
    auto window = fresh.add_window("main", "https://www.velmora.com/");
    app::handle_invoke(fresh, {c.name, window, nlohmann::json::object(), bridge::Resolver(window, 1, 2)});
    fresh.run_pending();
    ASSERT_EQ(window->scripts().size(), 1u) << c.name;
    const auto reply = testing::parse_reply(window->scripts()[0]);
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->callback, 2u) << c.name;
    EXPECT_EQ(reply->value, c.refusal) << c.name;
    EXPECT_TRUE(fresh.calls().empty()) << c.name;
  }
}

TEST_F(HandleInvoke, MissingMainEndsTheTaskWithoutAnswer) {
  // The fixture's pointer outlives the shell's window, so the request can still be made and its
  // scripts read afterwards.
  shell.destroy("main");
  invoke("close_splashscreen");
  ::testing::internal::CaptureStderr();
  shell.run_pending();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("main"));
  EXPECT_TRUE(main->scripts().empty());
}

TEST_F(HandleInvoke, LoopGoneEndsTheTaskBeforeShowingMain) {
  invoke("close_splashscreen");
  // Set between queueing and running, so the failure meets the task itself rather than the call
  // that started it.
  shell.loop_gone = true;
  ::testing::internal::CaptureStderr();
  shell.run_pending();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("event loop is gone"));
  EXPECT_FALSE(main->visible());
  EXPECT_TRUE(main->scripts().empty());
}

}  // namespace
}  // namespace velmora
