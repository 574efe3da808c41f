#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events.hpp"
#include "bridge/request.hpp"
#include "config/startup_context.hpp"
#include "platform/shell_backend.hpp"

namespace velmora::bridge {

using CommandHandler = std::function<void(Request)>;

// The native end of the page bridge: the scripts every document gets, the routing of the messages
// pages post, and the window events pushed into pages.
class Bridge {
 public:
  Bridge(const config::StartupContext& context, platform::Shell& shell, CommandHandler commands);

  // Main thread, when a window's web view is created.
  std::vector<std::string> document_scripts(const platform::Window& window);
  // Main thread, for each text a page posts; runs every check to its end before returning.
  void handle_message(platform::Window& window, std::string_view text);
  // Main thread. True when a close request is to leave the window open.
  bool on_window_event(platform::Window& window, const platform::WindowEvent& event);
  // Main thread, for each change of a window's page.
  void on_page_event(platform::Window& window, const platform::PageEvent& event);
  // Main thread, once the configured windows exist: windows created from now on list the live windows.
  void started() { started_ = true; }

  EventHub& events() { return events_; }

 private:
  void route(platform::Window& window, std::string_view text);

  const config::StartupContext& context_;
  platform::Shell& shell_;
  CommandHandler commands_;
  EventHub events_;
  std::atomic<bool> started_{false};
};

}  // namespace velmora::bridge
