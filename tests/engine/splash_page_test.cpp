#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
  testing::PageAnswer result = tl::unexpected(std::string("the page was not probed"));
  auto status = testing::run_client([&result](platform::Shell& shell) {
    app::apply_frame_shadow(shell);
    WebKitWebView* splash = testing::web_view_of(shell, "splashscreen");
    ASSERT_TRUE(splash);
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
  ASSERT_TRUE(page["logo"].is_array()) << "the logo did not load";
  EXPECT_EQ(page["logo"][0], 389);
  EXPECT_TRUE(page["spinnerIsInline"]);
  ASSERT_TRUE(page["spinner"].is_array()) << "the spinner did not load";
  EXPECT_EQ(page["spinner"], nlohmann::json::array({66, 66}));
  EXPECT_EQ(page["animation"], "rotate");
  EXPECT_TRUE(page["copyright"]);
}

}  // namespace
}  // namespace velmora
