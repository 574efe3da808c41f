#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/startup_context.hpp"
#include "platform/shell.hpp"
#include "platform/win32/message_window.hpp"
#include "platform/win32/unique_handle.hpp"

namespace velmora::platform::win32 {

// The notification-area icon (Shell_NotifyIconW, version 4) and its menu, owned by a hidden top-level
// window: a message-only window would not hear the task bar's TaskbarCreated broadcast, after which
// the icon is added again (Explorer restarted). Without a notification area the icon is missing, which
// is noted once; the program runs on and adds it when a task bar appears. Main thread.
class Tray final : private MessageWindow {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  // False only when the owner window cannot be created.
  static tl::expected<std::unique_ptr<Tray>, std::string> create(const TrayMenu& menu,
                                                                 const config::StartupContext& context,
                                                                 Listener listener);
  // Removes the icon.
  ~Tray() override;

 private:
  Tray(const TrayMenu& menu, Listener listener);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool add_icon();
  void show_menu(int x, int y);
  void report(TrayEventKind kind, std::string id = {}, int x = 0, int y = 0);

  const TrayMenu menu_;
  Listener listener_;
  UniqueIcon icon_;
  UniqueMenu popup_;
  std::wstring tip_;
  UINT taskbar_created_ = 0;
  bool added_ = false;
  bool missing_noted_ = false;
};

}  // namespace velmora::platform::win32
