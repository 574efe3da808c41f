#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <tl/expected.hpp>

#include "bridge/request.hpp"
#include "config/startup_context.hpp"
#include "platform/shell_backend.hpp"

namespace velmora::app {

using SetupHook = std::function<void(platform::Shell&)>;
using InvokeHandler = std::function<void(platform::Shell&, bridge::Request)>;
using TrayHandler = std::function<void(platform::Shell&, const platform::TrayEvent&)>;
using PageHandler = std::function<bool(platform::Shell&, platform::Window&, const platform::PageEvent&)>;
using NetworkHandler = std::function<void(platform::Shell&)>;
using LaunchHandler = std::function<void(platform::Shell&)>;
using EndHandler = std::function<void(platform::Shell&)>;

// Collects the program's registrations and starts the shell with them.
class AppBuilder {
 public:
  // Run once after the configured windows exist and before the loop starts.
  AppBuilder& setup(SetupHook hook);
  // Receives every application command request from the bridge.
  AppBuilder& invoke_handler(InvokeHandler handler);
  // The tray icon's menu; the icon image comes from the start-up context.
  AppBuilder& system_tray(platform::TrayMenu menu);
  // Receives every tray icon and tray menu event.
  AppBuilder& on_system_tray_event(TrayHandler handler);
  // Receives every change of a window's page; returns true for a network failure it takes care of.
  AppBuilder& on_page_event(PageHandler handler);
  // Called when the system reports the network reachable again.
  AppBuilder& on_network_available(NetworkHandler handler);
  // Called when the program is launched again while it runs.
  AppBuilder& on_second_launch(LaunchHandler handler);
  // Called when the system asks the program to end (a signal, the end of the desktop session). Without
  // one the loop ends with status 0.
  AppBuilder& on_end_requested(EndHandler handler);

  // Starts the application on `backend` and runs it until its last window is gone; returns the exit
  // status, or the reason the application could not start. Main thread.
  tl::expected<int, std::string> run(const config::StartupContext& context, platform::ShellBackend& backend);

 private:
  SetupHook setup_;
  InvokeHandler invoke_;
  std::optional<platform::TrayMenu> tray_;
  TrayHandler tray_handler_;
  PageHandler page_handler_;
  NetworkHandler network_handler_;
  LaunchHandler launch_handler_;
  EndHandler end_handler_;
};

}  // namespace velmora::app
