// What the program keeps for each use, over many uses: the program's real start-up path, then, driven
// from the splash page (a local page with the bridge) and from here:
//   windows     a hidden window created with createWebview on a local page, then closed
//   reloads     a reload of a window's page, to its end
//   requests    bridge requests (App getVersion), a thousand at a time
//   listeners   an event listener added and removed
//   flood       windows created and closed by a page as fast as it can, for a minute: ten asked for at
//               once, then, once they are there, all ten closed at once (ten, under the shell's bound on
//               open windows)
//   tray menu   the tray menu opened and closed by a tray host over the session bus, on a connection of
//               its own, as the dbusmenu protocol has a host do it: AboutToShow on the menu's root, the
//               whole layout, then the root's "opened" and "closed" events
// Each kind runs a warm-up first, then its counted uses; it prints the growth of the program's heap in
// use (the C allocator's, after it has handed back what it can) and of its resident memory over the
// counted uses, per use (per thousand for requests), and what it can count of what stays: the threads
// the program has more, the windows the shell lists and the web views made since the start (the
// reloaded window's among them) that are not yet finalized. raw_webkit_views prints the windows' figures
// of a bare WebKitGTK program, as WebKitGTK leaves it and with the text view it never destroys destroyed
// as the program does. Rates, not times: nothing here passes or fails. Ends once it has printed. Run by
// scripts/bench.sh.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/process_memory.hpp"
#include "bench/program_run.hpp"
#include "platform/gtk/tray_menu.hpp"

namespace {

using namespace velmora;

constexpr const char* program = "velmora_growth";

// Targets, printed beside the figures, never enforced: KiB per window, per reload, per thousand requests.
constexpr double target_kib = 1.0;

constexpr const char* wait_for_js = R"JS(
  const waitFor = async (probe) => {
    for (let i = 0; i < 2000; i++) {
      if (probe()) return true;
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    throw new Error('waited too long');
  };
)JS";

constexpr const char* windows_js = R"JS(
  const w = __APPSHELL__.window;
  const has = (label) => w.getAll().some((x) => x.label === label);
  for (let i = 0; i < uses; i++) {
    const label = 'grown' + (first + i);
    new w.WebviewWindow(label, { url: 'assets/index.html', title: label, visible: false });
    await waitFor(() => has(label));
    await new w.WindowHandle(label).close();
    await waitFor(() => !has(label));
  }
  return uses;
)JS";

constexpr const char* requests_js = R"JS(
  const batch = 1000;
  for (let done = 0; done < uses; done += batch) {
    await Promise.all(Array.from({ length: batch }, () => __APPSHELL__.app.getVersion()));
  }
  return uses;
)JS";

constexpr const char* listeners_js = R"JS(
  for (let i = 0; i < uses; i++) {
    const unlisten = await __APPSHELL__.event.listen('growth' + (i % 7), () => {});
    await unlisten();
  }
  return uses;
)JS";

// Runs for `uses` seconds; answers how many windows it made and closed.
constexpr const char* flood_js = R"JS(
  const w = __APPSHELL__.window;
  const has = (label) => w.getAll().some((x) => x.label === label);
  const until = Date.now() + uses * 1000;
  let made = 0;
  while (Date.now() < until) {
    const labels = Array.from({ length: 10 }, (_, i) => 'flood' + first + '_' + (made + i));
    for (const label of labels) new w.WebviewWindow(label, { url: 'assets/index.html', title: label, visible: false });
    await waitFor(() => labels.every(has));
    await Promise.all(labels.map((label) => new w.WindowHandle(label).close()));
    await waitFor(() => !labels.some(has));
    made += labels.length;
  }
  return made;
)JS";

using velmora::bench::Memory;
using velmora::bench::memory_now;

// Web views not yet finalized: each one is marked as it is put into its window, and its mark goes when
// it is finalized.
int live_views = 0;
gboolean mark_view(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* view = G_OBJECT(g_value_get_object(&values[0]));
  if (!WEBKIT_IS_WEB_VIEW(view)) return TRUE;
  static const char* const mark = "velmora-growth-mark";
  if (!g_object_get_data(view, mark)) {
    ++live_views;
    g_object_set_data_full(view, mark, &live_views, [](gpointer count) { --*static_cast<int*>(count); });
  }
  return TRUE;
}

struct Kind {
  const char* name;
  int warm_up;
  int uses;
  // Per how many uses the figure is printed.
  int per;
  // Runs `uses` uses, then `done`.
  std::function<void(int first, int uses, std::function<void()> done)> run;
};

struct Run {
  platform::Shell* shell = nullptr;
  // What the last script run in the splash page answered, as a whole number.
  int answered = 0;
  std::shared_ptr<platform::gtk::WebWindow> splash;
  std::shared_ptr<platform::gtk::WebWindow> reloaded;
  std::vector<Kind> kinds;
  std::size_t kind = 0;
  Memory before;
};

Run bench_run;

void fail(const std::string& why) {
  const char* kind = bench_run.kind < bench_run.kinds.size() ? bench_run.kinds[bench_run.kind].name : "start";
  std::fprintf(stderr, "%s: %s, during %s\n", program, why.c_str(), kind);
  std::exit(1);
}

// Runs the async function body in the splash page with `first` and `uses` set, then `done`.
void in_splash(const char* body, int first, int uses, std::function<void()> done) {
  const std::string script = std::string(wait_for_js) + "const first = " + std::to_string(first) +
                             ", uses = " + std::to_string(uses) + ";\n" + body;
  auto* pending = new std::function<void()>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      bench_run.splash->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) fail(error ? error->message : "the page gave no answer");
        bench_run.answered = jsc_value_is_number(value) ? jsc_value_to_int32(value) : 0;
        g_object_unref(value);
        (*then)();
      },
      pending);
}

// Reloads the window's page `uses` times, each once the last has ended, then `done`.
void reload(int uses, std::function<void()> done) {
  struct Reloads {
    int left;
    std::function<void()> done;
  };
  WebKitWebView* view = bench_run.reloaded->web_view();
  auto* reloads = new Reloads{uses, std::move(done)};
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     auto* reloads = static_cast<Reloads*>(data);
                     if (--reloads->left > 0) return webkit_web_view_reload(view);
                     g_signal_handlers_disconnect_by_data(view, data);
                     std::unique_ptr<Reloads> finished(reloads);
                     // Out of WebKit's signal, as a page's own reload would go on.
                     g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer then) -> gboolean {
                       (*static_cast<std::function<void()>*>(then))();
                       return G_SOURCE_REMOVE;
                     }, new std::function<void()>(std::move(finished->done)),
                     [](gpointer then) { delete static_cast<std::function<void()>*>(then); });
                   }),
                   reloads);
  webkit_web_view_reload(view);
}

// The host's end: a connection of its own to the session bus, and the program's name on it, on which
// the menu is served.
struct MenuHost {
  GDBusConnection* connection = nullptr;
  std::string program_name;
};

MenuHost& menu_host() {
  static MenuHost host = [] {
    MenuHost made;
    GError* error = nullptr;
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!own) fail(std::string("no session bus: ") + error->message);
    made.program_name = g_dbus_connection_get_unique_name(own);
    g_object_unref(own);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) fail(std::string("no session bus address: ") + error->message);
    made.connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!made.connection) fail(std::string("the host cannot reach the session bus: ") + error->message);
    return made;
  }();
  return host;
}

// The menu's items as the host read them in the last layout it was given; an opening fails if there
// are none, as the program's tray menu always has some.
int menu_items = 0;

struct MenuOpenings {
  int left;
  int step;
  std::function<void()> done;
};

void menu_step(MenuOpenings* openings) {
  static constexpr const char* menu_interface = "com.canonical.dbusmenu";
  static constexpr int root = 0;
  const char* method = nullptr;
  GVariant* parameters = nullptr;
  const GVariantType* reply = nullptr;
  switch (openings->step) {
    case 0:
      method = "AboutToShow";
      parameters = g_variant_new("(i)", root);
      reply = G_VARIANT_TYPE("(b)");
      break;
    case 1:
      method = "GetLayout";
      parameters = g_variant_new("(ii@as)", root, -1, g_variant_new_strv(nullptr, 0));
      reply = G_VARIANT_TYPE("(u(ia{sv}av))");
      break;
    default:
      method = "Event";
      parameters = g_variant_new("(isvu)", root, openings->step == 2 ? "opened" : "closed", g_variant_new_int32(0),
                                 static_cast<guint32>(g_get_monotonic_time() / 1000));
      reply = G_VARIANT_TYPE("()");
  }
  MenuHost& host = menu_host();
  g_dbus_connection_call(
      host.connection, host.program_name.c_str(), platform::gtk::DbusTrayMenu::object_path, menu_interface, method, parameters, reply,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
      [](GObject* connection, GAsyncResult* result, gpointer data) {
        auto* openings = static_cast<MenuOpenings*>(data);
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
        if (!answer) fail(std::string("the tray menu did not answer: ") + error->message);
        if (openings->step == 1) {
          GVariant* layout = g_variant_get_child_value(answer, 1);
          GVariant* children = g_variant_get_child_value(layout, 2);
          menu_items = static_cast<int>(g_variant_n_children(children));
          g_variant_unref(children);
          g_variant_unref(layout);
          if (menu_items == 0) fail("the tray menu the host was given has no items");
        }
        g_variant_unref(answer);
        if (++openings->step == 4) {
          openings->step = 0;
          if (--openings->left == 0) {
            std::unique_ptr<MenuOpenings> finished(openings);
            return finished->done();
          }
        }
        menu_step(openings);
      },
      openings);
}

// Opens the tray menu `uses` times, each once the last has closed, then `done`.
void open_tray_menu(int uses, std::function<void()> done) { menu_step(new MenuOpenings{uses, 0, std::move(done)}); }

void next_kind();

void measure(const Kind& kind) {
  const Memory after = memory_now();
  const double heap = (after.heap_kib - bench_run.before.heap_kib) * kind.per / kind.uses;
  const double rss = (after.rss_kib - bench_run.before.rss_kib) * kind.per / kind.uses;
  std::printf("%-10s %8d uses after %5d warm-up: heap %+8.2f KiB, resident %+8.2f KiB per %s; threads %+d; "
              "windows listed %zu, web views alive %d\n",
              kind.name, kind.uses, kind.warm_up, heap, rss, kind.per == 1 ? "use" : "thousand",
              after.threads - bench_run.before.threads, bench_run.shell->windows().size(), live_views);
  std::fflush(stdout);
}

void next_kind() {
  if (bench_run.kind == bench_run.kinds.size()) {
    std::printf("targets: under %.0f KiB per window, per reload and per thousand requests\n", target_kib);
    std::fflush(stdout);
    for (const auto& window : bench_run.shell->windows()) (void)window->close();
    return;
  }
  Kind& kind = bench_run.kinds[bench_run.kind];
  kind.run(0, kind.warm_up, [&kind] {
    bench_run.before = memory_now();
    kind.run(kind.warm_up, kind.uses, [&kind] {
      measure(kind);
      ++bench_run.kind;
      next_kind();
    });
  });
}

// Runs `then` once every view has finished loading its first page.
void when_loaded(std::vector<WebKitWebView*> views, std::function<void()> then) {
  struct Loads {
    std::size_t left;
    std::function<void()> then;
  };
  auto* loads = new Loads{views.size(), std::move(then)};
  for (WebKitWebView* view : views) {
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       g_signal_handlers_disconnect_by_data(view, data);
                       auto* loads = static_cast<Loads*>(data);
                       if (--loads->left > 0) return;
                       std::unique_ptr<Loads> finished(loads);
                       finished->then();
                     }),
                     loads);
  }
}

void setup(platform::Shell& shell) {
  bench_run.shell = &shell;
  bench_run.splash = bench::program_setup(shell, program);
  g_signal_add_emission_hook(g_signal_lookup("hierarchy-changed", GTK_TYPE_WIDGET), 0, &mark_view, nullptr, nullptr);
  config::WindowConfig record;
  record.label = "reloaded";
  record.url = "assets/index.html";
  record.visible = false;
  auto created = shell.create_window(record);
  if (!created) fail(created.error());
  bench_run.reloaded = std::dynamic_pointer_cast<platform::gtk::WebWindow>(*created);
  bench_run.kinds = {
      {"windows", 50, 1000, 1, [](int first, int uses, auto done) { in_splash(windows_js, first, uses, done); }},
      {"reloads", 50, 1000, 1, [](int, int uses, auto done) { reload(uses, done); }},
      {"requests", 20000, 1000000, 1000, [](int first, int uses, auto done) { in_splash(requests_js, first, uses, done); }},
      {"listeners", 500, 10000, 1, [](int first, int uses, auto done) { in_splash(listeners_js, first, uses, done); }},
      // Warm-up and counted run given in seconds; the counted run (the one after the warm-up, so with a
      // first use past 0) has its uses become the windows it made.
      {"flood", 5, 60, 1, [](int first, int seconds, auto done) {
         in_splash(flood_js, first, seconds, [first, seconds, done] {
           if (first > 0) {
             std::printf("flood      %8d windows in %d s, %.0f per second\n", bench_run.answered, seconds,
                         static_cast<double>(bench_run.answered) / seconds);
             bench_run.kinds[bench_run.kind].uses = bench_run.answered > 0 ? bench_run.answered : 1;
           }
           done();
         });
       }},
      {"tray menu", 50, 1000, 1, [](int first, int uses, auto done) {
         open_tray_menu(uses, [first, done] {
           if (first > 0) std::printf("tray menu  the host was given a menu of %d items\n", menu_items);
           done();
         });
       }},
  };
  when_loaded({bench_run.splash->web_view(), bench_run.reloaded->web_view()}, next_kind);
  // Main's site is not there to be had here; its retries would be counted with every kind.
  if (auto main = shell.find_window(app::main_label)) (void)main->close();
}

}  // namespace

int main() { return bench::run_program(program, &setup); }
