#include "src/app.hpp"

#include "config/url.hpp"
#include "pages/page_store.hpp"
#include "platform/fatal.hpp"
#include "src/invoke.hpp"
#include "src/labels.hpp"
#include "src/page_recovery.hpp"
#include "src/second_launch.hpp"
#include "src/tray.hpp"
#include "src/utils.hpp"

namespace velmora::app {

namespace {
constexpr const char* run_failed = "error while running application: ";
}

void register_handlers(platform::AppBuilder& builder) {
  builder.setup(apply_frame_shadow);
  builder.invoke_handler(handle_invoke);
  builder.system_tray(build_tray());
  builder.on_system_tray_event(on_tray_event);
  auto recovery = std::make_shared<PageRecovery>();
  builder.on_page_event([recovery](platform::Shell& shell, platform::Window& window, const platform::PageEvent& event) {
    return recovery->on_page_event(shell, window, event);
  });
  builder.on_network_available([recovery](platform::Shell& shell) { recovery->on_network_available(shell); });
  builder.on_second_launch(on_second_launch);
}

tl::expected<config::StartupContext, std::string> build_startup_context() {
  const config::AppConfig& config = config::app_config();
  if (const auto* main = config::find_window_config(config, main_label); !main || !config::parse_url(main->url)) {
    return tl::unexpected(std::string("the main window's address is not a valid URL"));
  }
  auto version = config::parse_semver(config::package_info().version);
  if (!version) return tl::unexpected("invalid version: " + version.error());
  auto shell_open = config::ShellOpenRule::create(config::shell_open_pattern);
  if (!shell_open) return tl::unexpected("invalid shell-open pattern: " + shell_open.error());
  return config::StartupContext{config,
                                pages::PageStore::embedded(),
                                config::default_window_icon(),
                                config::tray_icon(),
                                config::package_info(),
                                std::move(*version),
                                std::move(*shell_open)};
}

int run() {
  platform::AppBuilder builder;
  register_handlers(builder);
  auto context = build_startup_context();
  if (!context) platform::fatal(run_failed + context.error());
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
  if (!status) platform::fatal(run_failed + status.error());
  return *status;
}

}  // namespace velmora::app
