#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/gtk/web_window.hpp"
#include "src/app.hpp"

namespace velmora {
namespace {

using nlohmann::json;

// Page API calls from embedded pages: the splash page and a window it creates, both local pages.
// Each step runs in one page and hands its JSON answer to the next step.

constexpr const char* wait_helper = R"JS(
  const waitFor = async (probe) => {
    for (let i = 0; i < 400; i++) {
      const value = probe();
      if (value) return value;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    return null;
  };
)JS";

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

void close_all(platform::Shell& shell) {
  for (const auto& window : shell.windows()) (void)window->close();
}

WebKitWebView* view_of(platform::Shell& shell, const char* label) {
  auto window = std::dynamic_pointer_cast<platform::gtk::WebWindow>(shell.find_window(label));
  return window ? window->web_view() : nullptr;
}

struct Step {
  Session* run;
  std::function<void()> next;
};

void on_step_done(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Step> step(static_cast<Step*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    step->run->error = error ? error->message : "no result";
    if (error) g_error_free(error);
    return close_all(*step->run->shell);
  }
  gchar* text = jsc_value_to_string(value);
  step->run->answers.push_back(json::parse(text, nullptr, false));
  g_free(text);
  g_object_unref(value);
  step->next();
}

void run_in(WebKitWebView* view, const char* body, Session& run, std::function<void()> next) {
  const std::string source = std::string(wait_helper) + body;
  webkit_web_view_call_async_javascript_function(view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 &on_step_done, new Step{&run, std::move(next)});
}

// Runs `then` once the view has finished loading its page.
void when_loaded(WebKitWebView* view, std::function<void()> then) {
  if (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view)) return then();
  auto* pending = new std::function<void()>(std::move(then));
  g_signal_connect_data(
      view, "load-changed",
      G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* callback = static_cast<std::function<void()>*>(data);
        g_signal_handlers_disconnect_by_data(v, data);
        (*callback)();
        delete callback;
      }),
      pending, nullptr, GConnectFlags(0));
}

TEST(LocalPages, CallTheModulesAndReachEveryWindow) {
  Session run;
  platform::AppBuilder builder;
  app::register_handlers(builder);
  builder.setup([&](platform::Shell& shell) {
    run.shell = &shell;
    WebKitWebView* splash = view_of(shell, "splashscreen");
    ASSERT_TRUE(splash);
    when_loaded(splash, [&run, &shell, splash] {
      run_in(splash, splash_first, run, [&run, &shell, splash] {
        WebKitWebView* second = view_of(shell, "second");
        if (!second) {
          run.error = "no second window";
          return close_all(shell);
        }
        when_loaded(second, [&run, &shell, splash, second] {
          run_in(second, second_listens, run, [&run, &shell, splash, second] {
            run_in(splash, splash_emits, run, [&run, &shell, second] {
              run_in(second, second_received, run, [&shell] { close_all(shell); });
            });
          });
        });
      });
    });
  });
  auto context = app::build_startup_context();
  ASSERT_TRUE(context) << context.error();
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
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
