#include <gtest/gtest.h>

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gtk/web_window.hpp"
#include "tests/engine/engine_support.hpp"

namespace velmora {
namespace {

// Windows that a page creates and closes leave nothing behind in the client: once each is gone, its
// window object, its GtkWindow, every widget in it as it was just before its close (the web view's
// internal ones included) and the web view's content manager are finalized, and the window list is back
// to what it was. Each way a window can end comes in several rounds.

enum class Ending {
  // Its page loaded, registered listeners and never unregistered them.
  ListeningPage,
  // Closed at once, while its page is still loading, with the scripts handed to it before its first
  // document still waiting.
  WhileLoading,
  // Closed while the splash page's module requests for it wait on the task pool.
  RequestsOnThePool,
  // Its blank page loaded, closed a while later.
  BlankPage,
};

struct Case {
  const char* name;
  Ending ending;
};

constexpr Case cases[] = {
    {"a page that listens and never unlistens", Ending::ListeningPage},
    {"closed while its page loads", Ending::WhileLoading},
    {"closed with module requests for it on the task pool", Ending::RequestsOnThePool},
    {"a blank page, loaded", Ending::BlankPage},
};
constexpr int rounds_per_case = 4;

constexpr const char* create_js = R"JS(
  new __APPSHELL__.window.WebviewWindow(label, { url, title: label, visible: false });
  return JSON.stringify(await waitFor(() => __APPSHELL__.window.getAll().some((w) => w.label === label)));
)JS";

constexpr const char* listen_js = R"JS(
  for (const name of ['kickoff', 'goal', 'appshell://resize']) await __APPSHELL__.event.listen(name, () => {});
  await __APPSHELL__.window.appWindow.listen('appshell://move', () => {});
  return JSON.stringify(true);
)JS";

constexpr const char* close_js = R"JS(
  await new __APPSHELL__.window.WindowHandle(label).close();
  return JSON.stringify(await waitFor(() => !__APPSHELL__.window.getAll().some((w) => w.label === label)));
)JS";

constexpr const char* close_with_requests_js = R"JS(
  const handle = new __APPSHELL__.window.WindowHandle(label);
  const asked = [];
  for (let i = 0; i < 20; i++) asked.push(handle.innerSize().catch(() => null), handle.title().catch(() => null));
  await handle.close();
  await Promise.all(asked);
  return JSON.stringify(await waitFor(() => !__APPSHELL__.window.getAll().some((w) => w.label === label)));
)JS";

// The native objects of one window, each watched until it is finalized.
struct Watched {
  std::string kind;
  std::size_t window;
  bool finalized = false;
};

struct Rounds {
  platform::Shell* shell = nullptr;
  WebKitWebView* splash = nullptr;
  std::vector<std::string> labels_before;
  std::vector<std::unique_ptr<Watched>> natives;
  std::vector<std::weak_ptr<platform::Window>> windows;
  std::string error;
  bool everything_released = false;
  std::vector<std::string> labels_after;
};

std::vector<std::string> labels_of(platform::Shell& shell) {
  std::vector<std::string> labels;
  for (const auto& window : shell.windows()) labels.push_back(window->label());
  return labels;
}

// Data held by an object goes only when the object is finalized, whereas its weak references are told
// already when it is disposed, as a destroyed widget is whoever still holds it.
void watch(Rounds& run, std::size_t window, gpointer object, std::string kind) {
  run.natives.push_back(std::make_unique<Watched>(Watched{std::move(kind), window}));
  g_object_set_data_full(static_cast<GObject*>(object), "velmora-release-watch", run.natives.back().get(),
                         [](gpointer watched) { static_cast<Watched*>(watched)->finalized = true; });
}

bool released(const Rounds& run) {
  for (const auto& native : run.natives) {
    if (!native->finalized) return false;
  }
  for (const auto& window : run.windows) {
    if (!window.expired()) return false;
  }
  return true;
}

void fail(Rounds& run, std::string error) {
  run.error = std::move(error);
  testing::close_all(*run.shell);
}

// Runs `body` in `view` with `label` set, then `next` with its answer when that answer is true.
void in_page(Rounds& run, WebKitWebView* view, const std::string& label, const std::string& body,
             std::function<void()> next) {
  const std::string script = std::string(testing::wait_for_js) + "const label = " + nlohmann::json(label).dump() +
                             ";\n" + body;
  testing::call_in_page(view, script, [&run, label, next = std::move(next)](testing::PageAnswer answer) {
    if (!answer) return fail(run, label + ": " + answer.error());
    if (*answer != true) return fail(run, label + ": the page answered " + answer->dump());
    next();
  });
}

void finish(Rounds& run) {
  // What a window holds may go a turn or two of the loop after the window has left the list.
  testing::when([&run] { return released(run); }, [&run](bool all) {
    run.everything_released = all;
    run.labels_after = labels_of(*run.shell);
    testing::close_all(*run.shell);
  });
}

void round(Rounds& run, std::size_t index);

void closed(Rounds& run, std::size_t index) { round(run, index + 1); }

// Every widget under `widget`, internal children included, as it is now.
void watch_widgets(Rounds& run, std::size_t window, GtkWidget* widget) {
  if (!GTK_IS_CONTAINER(widget)) return;
  struct Walk {
    Rounds* run;
    std::size_t window;
  } walk{&run, window};
  gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
    auto* walk = static_cast<Walk*>(data);
    watch(*walk->run, walk->window, child, G_OBJECT_TYPE_NAME(child));
    watch_widgets(*walk->run, walk->window, child);
  }, &walk);
}

// Closes the window `label` from the splash page with `script`, once every widget in it is watched.
void close_window(Rounds& run, std::size_t index, const std::string& label, const char* script) {
  auto window = std::dynamic_pointer_cast<platform::gtk::WebWindow>(run.shell->find_window(label));
  if (!window || !window->gtk_window()) return fail(run, label + ": the window went before its close");
  watch_widgets(run, index, GTK_WIDGET(window->gtk_window()));
  in_page(run, run.splash, label, script, [&run, index] { closed(run, index); });
}

void round(Rounds& run, std::size_t index) {
  if (index == std::size(cases) * rounds_per_case) return finish(run);
  const Case& test_case = cases[index / rounds_per_case];
  const std::string label = "released" + std::to_string(index);
  const char* address = test_case.ending == Ending::BlankPage ? "about:blank" : "assets/index.html";
  in_page(run, run.splash, label, std::string("const url = '") + address + "';\n" + create_js, [&run, index, label, ending = test_case.ending] {
    auto window = std::dynamic_pointer_cast<platform::gtk::WebWindow>(run.shell->find_window(label));
    if (!window || !window->web_view()) return fail(run, label + ": no web window");
    WebKitWebView* view = window->web_view();
    watch(run, index, window->gtk_window(), "GtkWindow");
    watch(run, index, webkit_web_view_get_user_content_manager(view), "WebKitUserContentManager");
    run.windows.push_back(window);
    switch (ending) {
      case Ending::ListeningPage:
        return testing::when_loaded(view, [&run, index, label, view] {
          in_page(run, view, label, listen_js, [&run, index, label] { close_window(run, index, label, close_js); });
        });
      case Ending::WhileLoading:
        return close_window(run, index, label, close_js);
      case Ending::BlankPage:
        return testing::when_loaded(view, [&run, index, label] { close_window(run, index, label, close_js); });
      case Ending::RequestsOnThePool:
        return testing::when_loaded(view, [&run, index, label] {
          close_window(run, index, label, close_with_requests_js);
        });
    }
  });
}

TEST(WindowRelease, EveryClosedWindowLetsGoOfItsObjectItsWidgetsAndItsWebView) {
  Rounds run;
  auto status = testing::run_client([&run](platform::Shell& shell) {
    run.shell = &shell;
    run.splash = testing::web_view_of(shell, "splashscreen");
    if (!run.splash) return fail(run, "no splash window");
    testing::when_loaded(run.splash, [&run] {
      run.labels_before = labels_of(*run.shell);
      round(run, 0);
    });
  });
  ASSERT_TRUE(status) << status.error();
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.labels_after, run.labels_before);
  EXPECT_TRUE(run.everything_released);
  for (const auto& native : run.natives) {
    EXPECT_TRUE(native->finalized) << native->kind << " of window " << native->window << " ("
                                   << cases[native->window / rounds_per_case].name << ") is still alive";
  }
  for (std::size_t i = 0; i < run.windows.size(); ++i) {
    EXPECT_TRUE(run.windows[i].expired()) << "the window object of window " << i << " ("
                                          << cases[i / rounds_per_case].name << ") is still held";
  }
}

}  // namespace
}  // namespace velmora
