#include "tests/support/fake_shell.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <thread>

#include "base/page_text.hpp"
#include "bridge/modules/window_commands.hpp"
#include "config/url.hpp"

namespace velmora::testing {

namespace {
constexpr const char* loop_gone_text = "the event loop is gone";
}  // namespace

FakeWindow::FakeWindow(FakeShell& shell, std::string label, std::string url, bool visible)
    : shell_(shell), label_(std::move(label)), start_address_(url), url_(std::move(url)), visible_(visible) {
  auto parts = config::parse_url(url_);
  origin_ = parts ? config::origin_of(*parts) : std::string();
}

bool FakeWindow::should_fail(const std::string& op) {
  if (failing_ != op) return false;
  failing_.clear();
  return true;
}

tl::expected<bool, std::string> FakeWindow::is_visible() const {
  shell_.log(label_ + ".is_visible");
  if (const_cast<FakeWindow*>(this)->should_fail("is_visible")) return tl::unexpected(std::string("is_visible failed"));
  return visible_;
}

platform::Status FakeWindow::show() {
  shell_.log(label_ + ".show");
  if (should_fail("show")) return tl::unexpected(std::string("show failed"));
  visible_ = true;
  return {};
}

platform::Status FakeWindow::hide() {
  shell_.log(label_ + ".hide");
  if (should_fail("hide")) return tl::unexpected(std::string("hide failed"));
  visible_ = false;
  return {};
}

platform::Status FakeWindow::set_focus() {
  shell_.log(label_ + ".set_focus");
  if (should_fail("set_focus")) return tl::unexpected(std::string("set_focus failed"));
  return {};
}

platform::Status FakeWindow::close() {
  shell_.log(label_ + ".close");
  if (should_fail("close")) return tl::unexpected(std::string("close failed"));
  auto self = shared_from_this();
  if (!shell_.post([self] { self->shell_.destroy(self->label_); })) {
    return tl::unexpected(std::string(loop_gone_text));
  }
  return {};
}

tl::expected<platform::NativeHandle, std::string> FakeWindow::native_handle() const {
  shell_.log(label_ + ".native_handle");
  return handle;
}

std::optional<platform::PageOrigin> FakeWindow::page_origin() const {
  if (origin_override_) return *origin_override_;
  const auto parts = config::parse_url(url_);
  if (!parts || parts->host.empty()) return std::nullopt;
  platform::PageOrigin origin{parts->scheme, parts->host, 0};
  std::transform(origin.host.begin(), origin.host.end(), origin.host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (origin.host.find(':') != std::string::npos) origin.host = "[" + origin.host + "]";
  const bool default_port = (origin.scheme == "http" && parts->port == "80") ||
                            (origin.scheme == "https" && parts->port == "443");
  if (parts->port && !default_port) {
    const auto& port = *parts->port;
    if (std::from_chars(port.data(), port.data() + port.size(), origin.port).ec != std::errc()) return std::nullopt;
  }
  return origin;
}

void FakeWindow::run_script(platform::Script script, platform::ScriptGate gate) {
  if (!alive_) return;
  if (gate && !gate(*this)) return;
  std::lock_guard lock(scripts_mutex_);
  scripts_.push_back(std::move(script));
}

void FakeWindow::set_resize_cursor(platform::ResizeEdge edge) {
  shell_.log(label_ + ".set_resize_cursor:" + std::to_string(static_cast<int>(edge)));
}

void FakeWindow::begin_resize_drag(platform::ResizeEdge edge) {
  shell_.log(label_ + ".begin_resize_drag:" + std::to_string(static_cast<int>(edge)));
}

tl::expected<platform::WindowValue, std::string> FakeWindow::perform(const platform::WindowCommand& command) {
  using platform::WindowOp;
  std::string name = "?";
  for (const auto& known : bridge::modules::window_command_names) {
    if (known.op == command.op) name = known.name;
  }
  shell_.log(label_ + "." + name);
  if (should_fail(name)) return tl::unexpected(name + " failed");
  switch (command.op) {
    case WindowOp::IsMaximized:
      return maximized;
    case WindowOp::IsResizable:
      return resizable;
    case WindowOp::IsVisible:
      return visible_;
    case WindowOp::IsMinimized:
      return minimized;
    case WindowOp::Minimize:
      minimized = true;
      break;
    case WindowOp::Unminimize:
      minimized = false;
      break;
    case WindowOp::Title:
      return title;
    case WindowOp::InnerSize:
      return size;
    case WindowOp::Maximize:
      maximized = true;
      break;
    case WindowOp::Unmaximize:
      maximized = false;
      break;
    case WindowOp::SetResizable:
      resizable = command.flag;
      break;
    case WindowOp::SetTitle:
      title = command.text;
      break;
    case WindowOp::SetSize:
      size = {static_cast<std::uint32_t>(command.size->width), static_cast<std::uint32_t>(command.size->height)};
      break;
    case WindowOp::Show:
      visible_ = true;
      break;
    case WindowOp::Hide:
      visible_ = false;
      break;
    case WindowOp::Close:
      if (auto closed = close(); !closed) return tl::unexpected(closed.error());
      break;
    case WindowOp::ToggleMaximize:
    case WindowOp::ToggleMaximizeIfResizable:
      return tl::unexpected(std::string("toggles are composed by the caller"));
    default:
      break;
  }
  return std::monostate{};
}

void FakeWindow::load(const std::string& address) {
  shell_.log(label_ + ".load:" + address);
  url_ = address;
}

void FakeWindow::load_html(const std::string& page) {
  shell_.log(label_ + ".load_html");
  html = page;
  url_ = platform::blank_address;
}

std::vector<std::string> FakeWindow::scripts() const {
  std::lock_guard lock(scripts_mutex_);
  std::vector<std::string> texts;
  for (const auto& script : scripts_) texts.push_back(*script);
  return texts;
}

std::vector<platform::Script> FakeWindow::script_buffers() const {
  std::lock_guard lock(scripts_mutex_);
  return scripts_;
}

std::shared_ptr<FakeWindow> FakeShell::add_window(const std::string& label, const std::string& url, bool visible) {
  auto window = std::make_shared<FakeWindow>(*this, label, url, visible);
  std::lock_guard lock(mutex_);
  windows_.push_back(window);
  return window;
}

platform::WindowPtr FakeShell::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

std::vector<platform::WindowPtr> FakeShell::windows() {
  std::lock_guard lock(mutex_);
  return {windows_.begin(), windows_.end()};
}

tl::expected<platform::WindowPtr, std::string> FakeShell::create_window(const config::WindowConfig& record) {
  if (find_window(record.label)) {
    return tl::unexpected("a window with label `" + shorten(record.label) + "` already exists");
  }
  auto window = add_window(record.label, record.url, record.visible);
  window->title = record.title;
  return window;
}

bool FakeShell::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (loop_gone) return false;
  queue_.push_back(std::move(task));
  return true;
}

void FakeShell::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

void FakeShell::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  timers_.emplace_back(delay, std::move(task));
}

std::vector<std::chrono::milliseconds> FakeShell::timer_delays() const {
  std::lock_guard lock(mutex_);
  std::vector<std::chrono::milliseconds> delays;
  for (const auto& timer : timers_) delays.push_back(timer.first);
  return delays;
}

void FakeShell::run_timers() {
  decltype(timers_) due;
  {
    std::lock_guard lock(mutex_);
    due.swap(timers_);
  }
  for (auto& timer : due) timer.second();
}

platform::Status FakeShell::exit(int status) {
  log("exit:" + std::to_string(status));
  std::lock_guard lock(mutex_);
  if (loop_gone) return tl::unexpected(std::string(loop_gone_text));
  loop_gone = true;
  return {};
}

platform::Status FakeShell::open_uri(const std::string& uri, const std::optional<std::string>& program) {
  std::lock_guard lock(mutex_);
  if (open_failure) return tl::unexpected(*open_failure);
  opened.push_back(program.value_or("default") + " " + uri);
  return {};
}

void FakeShell::run_pending() {
  const auto take = [this](std::deque<std::function<void()>>& from) {
    std::lock_guard lock(mutex_);
    std::function<void()> next;
    if (!from.empty()) {
      next = std::move(from.front());
      from.pop_front();
    }
    return next;
  };
  while (true) {
    if (auto task = take(tasks_)) {
      std::atomic<bool> done{false};
      std::thread worker([&] {
        task();
        done = true;
      });
      while (!done) {
        if (auto closure = take(queue_)) {
          closure();
        } else {
          std::this_thread::yield();
        }
      }
      worker.join();
    } else if (auto closure = take(queue_)) {
      closure();
    } else {
      return;
    }
  }
}

std::vector<std::string> FakeShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeShell::log(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void FakeShell::destroy(const std::string& label) {
  std::lock_guard lock(mutex_);
  calls_.push_back(label + ".destroyed");
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->label() == label; });
  if (it == windows_.end()) return;
  (*it)->alive_ = false;
  windows_.erase(it);
}

}  // namespace velmora::testing
