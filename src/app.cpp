#include "src/app.hpp"

#include "config/startup_context.hpp"
#include "config/url.hpp"
#include "pages/page_store.hpp"
#include "platform/application.hpp"
#include "platform/fatal.hpp"
#include "src/invoke.hpp"
#include "src/labels.hpp"
#include "src/tray.hpp"
#include "src/utils.hpp"

namespace velmora::app {

namespace {
constexpr const char* run_failed = "error while running application: ";
}

int run() {
  platform::AppBuilder builder;
  builder.setup(apply_frame_shadow);
  builder.invoke_handler(handle_invoke);
  builder.system_tray(build_tray());
  builder.on_system_tray_event(on_tray_event);

  const config::AppConfig& config = config::app_config();
  if (const auto* main = config::find_window_config(config, main_label); !main || !config::parse_url(main->url)) {
    platform::fatal(std::string(run_failed) + "the main window's address is not a valid URL");
  }
  auto version = config::parse_semver(config::package_info().version);
  if (!version) platform::fatal(std::string(run_failed) + "invalid version: " + version.error());
  auto shell_open = config::ShellOpenRule::create(config::shell_open_pattern);
  if (!shell_open) platform::fatal(std::string(run_failed) + "invalid shell-open pattern: " + shell_open.error());
  const config::StartupContext context{config,
                                       pages::PageStore::embedded(),
                                       config::default_window_icon(),
                                       config::tray_icon(),
                                       config::package_info(),
                                       std::move(*version),
                                       std::move(*shell_open)};

  auto backend = platform::create_shell_backend();
  auto status = builder.run(context, *backend);
  if (!status) platform::fatal(std::string(run_failed) + status.error());
  return *status;
}

}  // namespace velmora::app
