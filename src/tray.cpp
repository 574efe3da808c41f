#include "src/tray.hpp"

#include "platform/fatal.hpp"
#include "src/labels.hpp"

namespace velmora::app {

namespace {

constexpr const char* hide_id = "hide";
constexpr const char* show_id = "show";
constexpr const char* quit_id = "quit";

platform::TrayMenuItem item(const char* id, const char* title) {
  return {.id = id, .title = title, .enabled = true, .checked = false, .accelerator = std::nullopt};
}

void check(const platform::Status& status) {
  if (!status) platform::fatal(status.error());
}

}  // namespace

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

void on_tray_event(platform::Shell& shell, const platform::TrayEvent& event) {
  const platform::WindowPtr main = shell.find_window(main_label);
  // After quit the splash window may still keep the program running; there is nothing left to act on.
  if (!main) return;
  switch (event.kind) {
    case platform::TrayEventKind::MenuItem:
      if (event.id == quit_id) {
        check(main->close());
      } else if (event.id == show_id) {
        check(main->show());
      } else if (event.id == hide_id) {
        check(main->hide());
      }
      break;
    case platform::TrayEventKind::LeftClick: {
      const auto visible = main->is_visible();
      if (!visible) platform::fatal(visible.error());
      if (*visible) {
        check(main->hide());
      } else {
        check(main->show());
        check(main->set_focus());
      }
      break;
    }
    case platform::TrayEventKind::RightClick:
    case platform::TrayEventKind::DoubleClick:
      break;
  }
}

}  // namespace velmora::app
