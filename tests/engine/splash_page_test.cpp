/*
 * Starts the real client and asks the splash page itself, through scripts run inside it, what it
 * loaded and what it shows. Each test hands run_client a setup callback, and the work then moves
 * through nested callbacks: wait for the page to load, run a probe, store its JSON answer, close
 * all windows. The answers land in locals of the test body, which are read only after run_client
 * has returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/page_recovery.hpp"
#include "src/utils.hpp"
#include "tests/engine/engine_support.hpp"

namespace velmora {
namespace {

// Asked from inside the splash page once it has loaded: did the images that its styles name load
// through the local scheme, and how large are they?
constexpr const char* probe = R"JS(
  const load = (url) => new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
    image.onerror = () => resolve(null);
    image.src = url;
  });
  const background = (selector) =>
    getComputedStyle(document.querySelector(selector)).backgroundImage.replace(/^url\("?/, '').replace(/"?\)$/, '');
  const logoUrl = background('.logo');
  const fetched = await fetch(logoUrl);
  return JSON.stringify({
    href: location.href,
    title: document.title,
    logoUrl,
    logo: await load(logoUrl),
    logoType: fetched.headers.get('Content-Type'),
    spinnerIsInline: background('.icon').startsWith('data:image/png;base64,'),
    spinner: await load(background('.icon')),
    animation: getComputedStyle(document.querySelector('.icon')).animationName,
    copyright: document.querySelector('.copyright').textContent.trim().length > 0,
  });
)JS";

TEST(SplashPage, LoadsItsLogoAndSpinnerThroughTheLocalScheme) {
  // Starting as an error makes a run that ends before the probe answers fail with this text at the
  // check of `result` below.
  testing::PageAnswer result = tl::unexpected(std::string("the page was not probed"));
  auto status = testing::run_client([&result](platform::Shell& shell) {
    app::apply_frame_shadow(shell);
    WebKitWebView* splash = testing::web_view_of(shell, "splashscreen");
    // A failed assertion here leaves only this callback, not the test body, which still makes its
    // own checks afterwards.
    ASSERT_TRUE(splash);
    // `splash` is copied because this setup callback has returned by the time the page has loaded;
    // `result` belongs to the test body and outlives the run.
    testing::when_loaded(splash, [&result, &shell, splash] {
      testing::call_in_page(splash, probe, [&result, &shell](testing::PageAnswer answer) {
        result = std::move(answer);
        testing::close_all(shell);
      });
    });
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);

  ASSERT_TRUE(result) << result.error();
  const nlohmann::json& page = *result;
  EXPECT_EQ(page["href"], "appshell://localhost/splashscreen.html");
  EXPECT_EQ(page["title"], "Loading");
  EXPECT_EQ(page["logoUrl"], "appshell://localhost/assets/logo.svg");
  EXPECT_EQ(page["logoType"], "image/svg+xml");
  // The probe answers null for an image that failed to load, so this tells a failed load from a
  // wrong size and keeps the index below off a null value.
  ASSERT_TRUE(page["logo"].is_array()) << "the logo did not load";
  EXPECT_EQ(page["logo"][0], 389);
  EXPECT_TRUE(page["spinnerIsInline"]);
  ASSERT_TRUE(page["spinner"].is_array()) << "the spinner did not load";
  EXPECT_EQ(page["spinner"], nlohmann::json::array({66, 66}));
  EXPECT_EQ(page["animation"], "rotate");
  EXPECT_TRUE(page["copyright"]);
}

// Waits in the splash page for the shell's status line and reports where it sits.
const std::string status_probe = std::string(testing::wait_for_js) + R"JS(
  const line = await waitFor(() => document.getElementById('velmora-shell-status'));
  return JSON.stringify({
    text: line && line.textContent,
    afterSpinner: !!line && line.previousElementSibling === document.querySelector('.icon'),
    shellElements: document.querySelectorAll('#velmora-shell-status').length,
  });
)JS";

// Unlike status_probe this does not wait: it reads the page as it stands, so the removal must have
// been handed over before it. The spinner is asked for too, so that an emptied page does not pass
// as a removed line.
constexpr const char* status_gone_probe = R"JS(
  return JSON.stringify({ gone: document.getElementById('velmora-shell-status') === null,
                          spinner: document.querySelector('.icon') !== null });
)JS";

// The site of this build is not reachable from the test machine, so the main window's first load
// fails as it does offline.
TEST(SplashPage, StatusLineSitsUnderTheSpinnerWhileTheSiteIsUnreachableAndGoesWhenAsked) {
  testing::PageAnswer shown = tl::unexpected(std::string("the page was not probed"));
  testing::PageAnswer removed = tl::unexpected(std::string("the page was not probed"));
  auto status = testing::run_client([&](platform::Shell& shell) {
    WebKitWebView* splash = testing::web_view_of(shell, "splashscreen");
    ASSERT_TRUE(splash);
    testing::when_loaded(splash, [&, splash] {
      testing::call_in_page(splash, status_probe, [&, splash](testing::PageAnswer answer) {
        shown = std::move(answer);
        // Without a status to show, the script takes the line away, which the next probe confirms.
        const std::string remove = app::splash_status_script(std::nullopt);
        // No completion callback is given, so the result is not looked at here; -1 says that the
        // text ends at its null character.
        webkit_web_view_evaluate_javascript(splash, remove.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        testing::call_in_page(splash, status_gone_probe, [&](testing::PageAnswer after) {
          removed = std::move(after);
          testing::close_all(shell);
        });
      });
    });
  });
  ASSERT_TRUE(status) << status.error();
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ((*shown)["text"], "网络连接失败，正在重试…");
  EXPECT_TRUE((*shown)["afterSpinner"]);
  // A count of 1 shows that the shell has not added a second line with the same id.
  EXPECT_EQ((*shown)["shellElements"], 1);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE((*removed)["gone"]);
  EXPECT_TRUE((*removed)["spinner"]);
}

}  // namespace
}  // namespace velmora
