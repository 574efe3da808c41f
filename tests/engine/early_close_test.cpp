#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/engine/engine_support.hpp"

namespace velmora {
namespace {

// Windows closed before their pages have a document. A page that makes and closes windows as fast as
// it can leaves no thread behind in the client: once every window is gone, and their web processes with
// them, the client has no more of the engine's connection threads than before, or one more at most: on a
// machine whose every core is busy, WebKitGTK still kept one for six hundred windows. WebKit names the
// thread of each connection to one of its processes after the connection's receive queue. And a window
// whose site never answers still goes when it is closed.
constexpr const char* connection_thread = "ReceiveQueue";
constexpr int kept_under_load = 1;

// Ten windows asked for at once, all ten closed at once once they are listed, sixty times.
constexpr const char* flood_js = R"JS(
  const w = __APPSHELL__.window;
  const has = (label) => w.getAll().some((x) => x.label === label);
  for (let round = 0; round < 60; round++) {
    const labels = Array.from({ length: 10 }, (_, i) => 'flood' + round + '_' + i);
    for (const label of labels) new w.WebviewWindow(label, { url: 'assets/index.html', title: label, visible: false });
    if (!await waitFor(() => labels.every(has))) return JSON.stringify('round ' + round + ': not all listed');
    await Promise.all(labels.map((label) => new w.WindowHandle(label).close()));
    if (!await waitFor(() => !labels.some(has))) return JSON.stringify('round ' + round + ': not all closed');
  }
  return JSON.stringify(true);
)JS";

int connection_threads() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == connection_thread) ++count;
  }
  closedir(tasks);
  return count;
}

// Calls `then` once `done` holds, or after `waits` of testing::when's waits have passed without it.
void settle(int waits, std::function<bool()> done, std::function<void()> then) {
  testing::when(done, [waits, done, then](bool held) {
    if (held || waits <= 1) return then();
    settle(waits - 1, done, then);
  });
}

// Runs the client and, once its splash page has loaded, `body` with the shell and the splash's web view;
// a client without a splash window says so in `error` and ends.
tl::expected<int, std::string> with_splash(std::string& error,
                                           std::function<void(platform::Shell&, WebKitWebView*)> body) {
  return testing::run_client([&error, body = std::move(body)](platform::Shell& shell) {
    WebKitWebView* splash = testing::web_view_of(shell, "splashscreen");
    if (!splash) {
      error = "no splash window";
      return testing::close_all(shell);
    }
    testing::when_loaded(splash, [&shell, splash, body] { body(shell, splash); });
  });
}

TEST(EarlyClose, WindowsMadeAndClosedAsFastAsAPageCanLeaveNoConnectionThreadBehind) {
  std::string error;
  int before = -1;
  int after = -1;
  auto status = with_splash(error, [&](platform::Shell& shell, WebKitWebView* splash) {
    before = connection_threads();
    testing::call_in_page(splash, std::string(testing::wait_for_js) + flood_js, [&](testing::PageAnswer answer) {
      if (!answer || *answer != true) {
        error = answer ? answer->dump() : answer.error();
        return testing::close_all(shell);
      }
      // The windows' web processes end a moment after their windows, and their threads with them;
      // under load that moment can be long, so the count is awaited for up to 20 s.
      settle(4, [&] { return connection_threads() <= before; }, [&] {
        after = connection_threads();
        testing::close_all(shell);
      });
    });
  });
  ASSERT_TRUE(status) << status.error();
  ASSERT_EQ(error, "");
  ASSERT_GT(before, 0) << "no thread named " << connection_thread << ": the engine names its threads otherwise";
  EXPECT_LE(after, before + kept_under_load) << "connection threads before the flood " << before << ", after " << after;
}

// A site that takes connections and never answers: a listening socket nobody accepts on. Closed with
// the object.
struct SilentSite {
  int socket_fd = -1;
  int port = 0;
  SilentSite() {
    socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(socket_fd, 16) != 0 ||
        getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port = ntohs(address.sin_port);
  }
  ~SilentSite() {
    if (socket_fd >= 0) close(socket_fd);
  }
};

constexpr const char* silent_site_js = R"JS(
  const w = __APPSHELL__.window;
  const has = () => w.getAll().some((x) => x.label === 'silent');
  new w.WebviewWindow('silent', { url, title: 'silent', visible: false });
  if (!await waitFor(has)) return JSON.stringify('not listed');
  await new w.WindowHandle('silent').close();
  // It waits for its page for 10 s at most; three of waitFor's 10 s are time enough.
  let gone = null;
  for (let i = 0; i < 3 && !gone; i++) gone = await waitFor(() => !has());
  return JSON.stringify(!!gone || 'still listed 30 s after its close');
)JS";

TEST(EarlyClose, AWindowWhoseSiteNeverAnswersStillGoesWhenClosed) {
  SilentSite site;
  ASSERT_GT(site.port, 0) << "no listening socket";
  std::string error;
  auto status = with_splash(error, [&](platform::Shell& shell, WebKitWebView* splash) {
    const std::string url = "const url = 'http://127.0.0.1:" + std::to_string(site.port) + "/';\n";
    testing::call_in_page(splash, std::string(testing::wait_for_js) + url + silent_site_js,
                          [&](testing::PageAnswer answer) {
                            if (!answer || *answer != true) error = answer ? answer->dump() : answer.error();
                            testing::close_all(shell);
                          });
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace velmora
