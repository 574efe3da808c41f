#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "tests/engine/engine_support.hpp"

namespace velmora {
namespace {

using nlohmann::json;

// Page API calls from embedded pages: the splash page and a window it creates, both local pages.
// Each step runs in one page and hands its JSON answer to the next step.

// In the splash page: its version line, a few window commands on itself, then a new local window.
constexpr const char* splash_first = R"JS(
  const w = __APPSHELL__.window;
  const version = await waitFor(() => document.querySelector('.version').textContent);
  const title = await w.appWindow.title();
  await w.appWindow._manage('__toggleMaximize');
  const maximizedAfterToggle = await w.appWindow.isMaximized();
  const resizable = await w.appWindow.isResizable();
  const size = await w.appWindow.innerSize();
  new w.WebviewWindow('second', { url: 'assets/index.html', title: 'Second', width: 320, height: 240 });
  const labels = await waitFor(() => {
    const list = w.getAll().map((x) => x.label);
    return list.includes('second') ? list : null;
  });
  return JSON.stringify({ version, title, maximizedAfterToggle, resizable, size: [size.width, size.height], labels });
)JS";

// In the new window: listen for the event and report what this page knows of the windows.
constexpr const char* second_listens = R"JS(
  window.got = [];
  await __APPSHELL__.event.listen('kickoff', (event) => window.got.push(event.payload));
  return JSON.stringify({
    labels: __APPSHELL__.window.getAll().map((x) => x.label),
    current: __APPSHELL__.window.appWindow.label,
    title: await __APPSHELL__.window.appWindow.title(),
  });
)JS";

// Back in the splash page: listen too, emit to every window, wait for its own delivery.
constexpr const char* splash_emits = R"JS(
  window.got = [];
  await __APPSHELL__.event.listen('kickoff', (event) => window.got.push(event.payload));
  await __APPSHELL__.event.emit('kickoff', { minute: 1 });
  return JSON.stringify(await waitFor(() => window.got.length ? window.got : null));
)JS";

constexpr const char* second_received = R"JS(
  return JSON.stringify(await waitFor(() => window.got.length ? window.got : null));
)JS";

struct Session {
  platform::Shell* shell = nullptr;
  std::vector<json> answers;
  std::string error;
};

// Runs the body in the page, keeps its answer, then goes on with `next`; an error ends the program.
void step(Session& run, WebKitWebView* view, const char* body, std::function<void()> next) {
  testing::call_in_page(view, std::string(testing::wait_for_js) + body,
                        [&run, next = std::move(next)](testing::PageAnswer answer) {
                          if (!answer) {
                            run.error = answer.error();
                            return testing::close_all(*run.shell);
                          }
                          run.answers.push_back(std::move(*answer));
                          next();
                        });
}

TEST(LocalPages, CallTheModulesAndReachEveryWindow) {
  Session run;
  auto status = testing::run_client([&run](platform::Shell& shell) {
    run.shell = &shell;
    WebKitWebView* splash = testing::web_view_of(shell, "splashscreen");
    ASSERT_TRUE(splash);
    testing::when_loaded(splash, [&run, &shell, splash] {
      step(run, splash, splash_first, [&run, &shell, splash] {
        WebKitWebView* second = testing::web_view_of(shell, "second");
        if (!second) {
          run.error = "no second window";
          return testing::close_all(shell);
        }
        testing::when_loaded(second, [&run, &shell, splash, second] {
          step(run, second, second_listens, [&run, &shell, splash, second] {
            step(run, splash, splash_emits, [&run, &shell, second] {
              step(run, second, second_received, [&shell] { testing::close_all(shell); });
            });
          });
        });
      });
    });
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);

  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.answers.size(), 4u);
  const json& first = run.answers[0];
  EXPECT_EQ(first["version"], "version:1.0.10");
  EXPECT_EQ(first["title"], "loading");
  EXPECT_EQ(first["maximizedAfterToggle"], false) << "the splash window is not resizable";
  EXPECT_EQ(first["resizable"], false);
  EXPECT_EQ(first["size"], json::array({600, 300}));
  EXPECT_EQ(first["labels"], json::array({"main", "splashscreen", "second"}));

  const json& second = run.answers[1];
  EXPECT_EQ(second["labels"], json::array({"main", "splashscreen", "second"}));
  EXPECT_EQ(second["current"], "second");
  EXPECT_EQ(second["title"], "Second");

  EXPECT_EQ(run.answers[2], json::parse(R"([{"minute":1}])")) << "the emitting page's own listener";
  EXPECT_EQ(run.answers[3], json::parse(R"([{"minute":1}])")) << "the other window's listener";
}

}  // namespace
}  // namespace velmora
