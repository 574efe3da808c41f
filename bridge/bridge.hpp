#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/droppable_scripts.hpp"
#include "bridge/events.hpp"
#include "bridge/in_flight.hpp"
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
  // Main thread, for each text a page posts, with the page that posted it; runs every check to its end
  // before returning. Nothing in place of a text that was too long to cross over.
  void handle_message(platform::Window& window, const platform::PageSender& sender,
                      std::optional<std::string_view> text);
  // Main thread. True when a close request is to leave the window open.
  bool on_window_event(platform::Window& window, const platform::WindowEvent& event);
  // Main thread, for each change of a window's page.
  void on_page_event(platform::Window& window, const platform::PageEvent& event);
  // Main thread, once the configured windows exist: windows created from now on list the live windows.
  void started() { started_ = true; }

  EventHub& events() { return events_; }

 private:
  void route(platform::Window& window, const platform::PageSender& sender, std::optional<std::string_view> text);
  // Pointer moves come as fast as the pointer moves; each window's are handled at most once per turn of
  // the main loop, with the pointer where it is by then.
  void coalesce_pointer_move(platform::Window& window);

  const config::StartupContext& context_;
  platform::Shell& shell_;
  CommandHandler commands_;
  EventHub events_;
  InFlightRequests in_flight_;
  DroppableScripts droppable_;
  // Main thread: the windows whose pointer move waits in the main queue.
  std::set<std::string> pending_moves_;
  std::atomic<bool> started_{false};
};

}  // namespace velmora::bridge
