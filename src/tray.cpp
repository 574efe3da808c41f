#include "src/tray.hpp"

#include "platform/fatal.hpp"
#include "src/labels.hpp"

namespace velmora::app {

namespace {

constexpr const char* hide_id = "hide";
constexpr const char* show_id = "show";
constexpr const char* quit_id = "quit";

platform::TrayMenuItem item(const char* id, const char* title) {
  return {.id = id, .title = title, .enabled = true, .checked = false};
}

void check(const platform::Status& status) {
  if (!status) platform::fatal(status.error());
}

bool ask(platform::Window& window, platform::WindowQuery question) {
  const auto answer = window.perform(question);
  if (!answer) platform::fatal(answer.error());
  return std::get<bool>(*answer);
}

void carry_out(platform::Window& window, platform::WindowAction action) {
  if (const auto done = window.perform(action); !done) platform::fatal(done.error());
}

// A minimized window counts as visible, but the user who asks for it wants to see it: it is restored
// as well as shown, and brought forward.
void show(platform::Window& main, bool focus) {
  const bool minimized = ask(main, platform::WindowQuery::IsMinimized);
  check(main.show());
  if (minimized) carry_out(main, platform::WindowAction::Unminimize);
  if (focus || minimized) check(main.set_focus());
}

}  // namespace

// Quitting ends the program, not only the main window: the splash of a site that never loads, or a page
// that keeps its window open on a close request, must not leave the user without a way out.
void quit(platform::Shell& shell) {
  if (const platform::WindowPtr main = shell.find_window(main_label)) check(main->close());
  if (const platform::WindowPtr splash = shell.find_window(splash_label)) check(splash->close());
  check(shell.exit(0));
}

platform::TrayMenu build_tray() {
  platform::TrayMenu menu;
  menu.items.push_back(item(hide_id, "隐藏"));
  menu.items.push_back(item(show_id, "显示"));
  platform::TrayMenuItem separator;
  separator.separator = true;
  menu.items.push_back(separator);
  menu.items.push_back(item(quit_id, "退出"));
  return menu;
}

void bring_forward(platform::Window& window) { show(window, true); }

void on_tray_event(platform::Shell& shell, const platform::TrayEvent& event) {
  const platform::WindowPtr main = shell.find_window(main_label);
  if (event.kind == platform::TrayEventKind::MenuItem && event.id == quit_id) return quit(shell);
  // After the main window has gone the splash window may still be up; there is nothing left to act on.
  if (!main) return;
  switch (event.kind) {
    case platform::TrayEventKind::MenuItem:
      if (event.id == show_id) {
        show(*main, false);
      } else if (event.id == hide_id) {
        check(main->hide());
      }
      break;
    case platform::TrayEventKind::LeftClick: {
      const auto visible = main->is_visible();
      if (!visible) platform::fatal(visible.error());
      if (*visible && !ask(*main, platform::WindowQuery::IsMinimized)) {
        check(main->hide());
      } else {
        show(*main, true);
      }
      break;
    }
    case platform::TrayEventKind::RightClick:
    case platform::TrayEventKind::DoubleClick:
      break;
  }
}

}  // namespace velmora::app
