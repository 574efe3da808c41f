#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/gtk/web_window.hpp"
#include "src/app.hpp"
#include "src/utils.hpp"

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

struct Probe {
  std::string result;
  std::string error;
  platform::Shell* shell = nullptr;
};

void close_all(platform::Shell& shell) {
  for (const auto& window : shell.windows()) (void)window->close();
}

void on_probe_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    gchar* text = jsc_value_to_string(value);
    probe->result = text;
    g_free(text);
    g_object_unref(value);
  } else {
    probe->error = error ? error->message : "no result";
    if (error) g_error_free(error);
  }
  close_all(*probe->shell);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, probe, -1, nullptr, nullptr, nullptr, nullptr, &on_probe_done,
                                                 data);
}

TEST(SplashPage, LoadsItsLogoAndSpinnerThroughTheLocalScheme) {
  Probe result;
  platform::AppBuilder builder;
  app::register_handlers(builder);
  builder.setup([&](platform::Shell& shell) {
    app::apply_frame_shadow(shell);
    result.shell = &shell;
    auto splash = std::dynamic_pointer_cast<platform::gtk::WebWindow>(shell.find_window("splashscreen"));
    ASSERT_TRUE(splash);
    g_signal_connect(splash->web_view(), "load-changed", G_CALLBACK(&on_load_changed), &result);
  });
  auto context = app::build_startup_context();
  ASSERT_TRUE(context) << context.error();
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);

  ASSERT_EQ(result.error, "");
  const auto page = nlohmann::json::parse(result.result);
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
