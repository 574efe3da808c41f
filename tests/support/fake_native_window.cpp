/*
 * Carries out none of the requests made of the fake window: each is appended to `calls` as text,
 * in the order made, for a test to compare. State fields such as `maximized` do not follow these
 * calls, so a test sets them itself. Methods that return a Status report success.
 */
#include "tests/support/fake_native_window.hpp"

namespace velmora::testing {

namespace {
std::string on_off(bool on) { return on ? "on" : "off"; }
}  // namespace

// The one optional monitor stands for the whole system: unset, the list is empty, and set, it is
// the same monitor that the current and primary queries give.
std::vector<platform::Monitor> FakeNativeWindow::monitors() const {
  if (!monitor) return {};
  return {*monitor};
}

// Logging from a const method works because `calls` is mutable.
bool FakeNativeWindow::system_prefers_dark() const {
  calls.push_back("system_prefers_dark");
  return prefers_dark;
}

void FakeNativeWindow::set_title(const std::string& text) { calls.push_back("set_title:" + text); }

void FakeNativeWindow::set_client_size(int width, int height) {
  calls.push_back("set_client_size:" + std::to_string(width) + "x" + std::to_string(height));
}

void FakeNativeWindow::move_to(int x, int y) { calls.push_back("move_to:" + std::to_string(x) + "," + std::to_string(y)); }

platform::Status FakeNativeWindow::move_pointer(int x, int y) {
  calls.push_back("move_pointer:" + std::to_string(x) + "," + std::to_string(y));
  return {};
}

void FakeNativeWindow::apply_size_bounds() { calls.push_back("apply_size_bounds"); }

platform::Status FakeNativeWindow::apply_switch(platform::WindowSwitch which, bool on) {
  // Enum values are logged as their numbers, so a switch with value 3 turned on gives
  // "apply_switch:3:on", and reordering the enum changes the text that tests expect.
  calls.push_back("apply_switch:" + std::to_string(static_cast<int>(which)) + ":" + on_off(on));
  return {};
}

void FakeNativeWindow::apply_cursor() { calls.push_back("apply_cursor"); }

void FakeNativeWindow::show_cursor(std::optional<platform::CursorIcon> cursor) {
  calls.push_back("show_cursor:" + (cursor ? std::to_string(static_cast<int>(*cursor)) : std::string("none")));
}

void FakeNativeWindow::request_attention(std::optional<platform::AttentionKind> kind) {
  // An empty kind withdraws the request and has its own entry, "none".
  if (!kind) return calls.push_back("request_attention:none");
  calls.push_back(std::string("request_attention:") +
                  (*kind == platform::AttentionKind::Critical ? "critical" : "informational"));
}

void FakeNativeWindow::set_icon(const platform::Icon& icon) {
  calls.push_back("set_icon:" + std::to_string(icon.width) + "x" + std::to_string(icon.height));
}

void FakeNativeWindow::center() { calls.push_back("center"); }
void FakeNativeWindow::maximize() { calls.push_back("maximize"); }
void FakeNativeWindow::unmaximize() { calls.push_back("unmaximize"); }
void FakeNativeWindow::minimize() { calls.push_back("minimize"); }
void FakeNativeWindow::unminimize() { calls.push_back("unminimize"); }

platform::Status FakeNativeWindow::show() {
  calls.push_back("show");
  return {};
}

platform::Status FakeNativeWindow::hide() {
  calls.push_back("hide");
  return {};
}

platform::Status FakeNativeWindow::set_focus() {
  calls.push_back("set_focus");
  return {};
}

platform::Status FakeNativeWindow::close() {
  calls.push_back("close");
  return {};
}

platform::Status FakeNativeWindow::print() {
  calls.push_back("print");
  return {};
}

// The attempt is logged even when `has_pointer` is false and the caller is told that no move
// began.
bool FakeNativeWindow::begin_system_move() {
  calls.push_back("begin_system_move");
  return has_pointer;
}

void FakeNativeWindow::begin_system_resize(platform::ResizeEdge edge) {
  calls.push_back("begin_system_resize:" + std::to_string(static_cast<int>(edge)));
}

}  // namespace velmora::testing
