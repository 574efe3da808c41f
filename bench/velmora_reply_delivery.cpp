// How much a large reply costs the page: the program's real start-up path, then, in the splash page, a
// callback registered as pages register theirs, and replies handed to it through the window as the bridge
// sends them, one at a time:
//   short      the reply `null`, the floor every reply pays
//   1 MiB      a 1 MiB JSON value (8000 match records)
// Kinds take turns in blocks of replies sent one after the other. For each kind it prints the median wall
// time from handing a reply over until the page has run it, and the CPU time per reply of the program's
// web processes (the page's side; with the splash's spinner stopped, less what they spend meanwhile on
// their own, measured idle beforehand) and of the program itself.
// Ends once it has printed. Not a test: a benchmark, run by scripts/bench.sh.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program_run.hpp"
#include "bridge/reply.hpp"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int block = 20;
constexpr int turns = 4;
constexpr int rounds = block * turns;
constexpr double target_ms = 5;

// CPU milliseconds of this process, all threads.
double own_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU milliseconds of this process's web content processes.
double web_cpu_ms() {
  double total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "stat");
    std::string line;
    if (!std::getline(file, line)) continue;
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos || line.find("(WebKitWebProces") == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 2));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    if (parent != getpid()) continue;
    std::string skipped;
    for (int i = 0; i < 9; ++i) fields >> skipped;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    total += (user + system) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return total;
}

// About 1 MiB of the kind of value the site asks for: match records with names, scores and odds.
std::string one_mib_value() {
  std::string text = "[";
  for (int k = 0; text.size() < (1u << 20) - 200; ++k) {
    if (k) text += ',';
    text += "{\"id\":" + std::to_string(k) + ",\"home\":\"Beijing Team " + std::to_string(k) +
            "\",\"away\":\"Shanghai \\\"Port\\\"\",\"score\":[" + std::to_string(k % 5) + "," +
            std::to_string(k % 3) + "],\"odds\":1.25,\"live\":true,\"note\":null}";
  }
  return text + "]";
}

struct Kind {
  const char* name;
  std::function<void(platform::Window&, std::uint64_t)> send;
  std::vector<double> wall_ms;
  double web_ms = 0;
  double own_ms = 0;
};

struct Run {
  platform::Shell* shell = nullptr;
  platform::WindowPtr window;
  WebKitWebView* view = nullptr;
  std::uint64_t callback = 0;
  std::vector<Kind> kinds;
  std::size_t step = 0;
  Clock::time_point handed;
  Clock::time_point block_start;
  double web_before = 0;
  double own_before = 0;
  double idle_web_per_ms = 0;  // the web processes' CPU per millisecond while no reply is on its way
};

Kind& current(Run& run) { return run.kinds[(run.step / block) % run.kinds.size()]; }

void finish(Run& run) {
  for (const Kind& kind : run.kinds) {
    std::vector<double> wall = kind.wall_ms;
    std::sort(wall.begin(), wall.end());
    std::printf("%-8s reply: median %.2f ms from hand-over until the page has run it (min %.2f); per reply %.2f ms "
                "CPU in the web processes, %.2f ms in the program\n",
                kind.name, wall[wall.size() / 2], wall.front(), kind.web_ms / rounds, kind.own_ms / rounds);
  }
  const Kind& text = run.kinds[1];
  const Kind& floor = run.kinds[0];
  std::printf("web processes idle: %.2f ms CPU per second\n", run.idle_web_per_ms * 1000);
  std::printf("1 MiB reply in the page, less the short reply's: %.2f ms CPU (target < %.0f ms)\n",
              (text.web_ms - floor.web_ms) / rounds, target_ms);
  std::fflush(stdout);
  for (const auto& window : run.shell->windows()) (void)window->close();
}

void next(Run& run);

// A script handed over after a reply runs after it: its answer says the page has run the reply.
void on_ran(GObject* view, GAsyncResult* result, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
  Kind& kind = current(run);
  const auto now = Clock::now();
  kind.wall_ms.push_back(std::chrono::duration<double, std::milli>(now - run.handed).count());
  ++run.step;
  if (run.step % block == 0) {
    const double block_ms = std::chrono::duration<double, std::milli>(now - run.block_start).count();
    kind.web_ms += web_cpu_ms() - run.web_before - run.idle_web_per_ms * block_ms;
    kind.own_ms += own_cpu_ms() - run.own_before;
  }
  next(run);
}

void next(Run& run) {
  if (run.step == run.kinds.size() * rounds) return finish(run);
  Kind& kind = current(run);
  run.handed = Clock::now();
  if (run.step % block == 0) {
    run.web_before = web_cpu_ms();
    run.own_before = own_cpu_ms();
    run.block_start = run.handed;
  }
  kind.send(*run.window, run.callback);
  webkit_web_view_evaluate_javascript(run.view, "0", -1, nullptr, nullptr, nullptr, &on_ran, &run);
}

void on_registered(GObject* view, GAsyncResult* result, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::fprintf(stderr, "velmora_reply_delivery: %s\n", error ? error->message : "no callback");
    std::exit(1);
  }
  run.callback = static_cast<std::uint64_t>(jsc_value_to_double(value));
  g_object_unref(value);
  // The web processes' own pace first, over 2 s with no reply on its way, once main's start has settled.
  g_timeout_add(3000, +[](gpointer data) -> gboolean {
    auto& run = *static_cast<Run*>(data);
    run.web_before = web_cpu_ms();
    run.block_start = Clock::now();
    g_timeout_add(2000, +[](gpointer data) -> gboolean {
      auto& run = *static_cast<Run*>(data);
      const double idle_ms = std::chrono::duration<double, std::milli>(Clock::now() - run.block_start).count();
      run.idle_web_per_ms = (web_cpu_ms() - run.web_before) / idle_ms;
      next(run);
      return G_SOURCE_REMOVE;
    }, data);
    return G_SOURCE_REMOVE;
  }, data);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_load_changed), data);
  // The spinner's animation is stopped, so that the page's own work for the replies shows.
  const char* registration =
      "document.getAnimations().forEach(function (a) { a.cancel(); });"
      "window.__received = 0; __APPSHELL__.transformCallback(function (value) { window.__received++; }, false);";
  webkit_web_view_evaluate_javascript(view, registration, -1, nullptr, nullptr, nullptr, &on_registered, data);
}

Run bench_run;

void setup(platform::Shell& shell) {
  auto splash = bench::program_setup(shell, "velmora_reply_delivery");
  bench_run.shell = &shell;
  bench_run.window = splash;
  bench_run.view = splash->web_view();
  auto value = std::make_shared<const std::string>(one_mib_value());
  bench_run.kinds.push_back(
      {"short", [](platform::Window& window, std::uint64_t id) { bridge::send_reply(window, id, "null"); }, {}, 0, 0});
  bench_run.kinds.push_back(
      {"1 MiB", [value](platform::Window& window, std::uint64_t id) { bridge::send_reply(window, id, *value); }, {},
       0, 0});
  g_signal_connect(bench_run.view, "load-changed", G_CALLBACK(&on_load_changed), &bench_run);
}

}  // namespace

int main() { return bench::run_program("velmora_reply_delivery", &setup); }
