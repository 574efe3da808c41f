#include "src/startup_context.hpp"

#include "config/url.hpp"
#include "pages/page_store.hpp"
#include "src/labels.hpp"

namespace velmora::app {

tl::expected<config::StartupContext, std::string> build_startup_context() {
  const config::AppConfig& config = config::app_config();
  if (const auto* main = config::find_window_config(config, main_label); !main || !config::parse_url(main->url)) {
    return tl::unexpected(std::string("the main window's address is not a valid URL"));
  }
  auto version = config::parse_semver(config::package_info().version);
  if (!version) return tl::unexpected("invalid version: " + version.error());
  auto shell_open = config::Regex::create(config::shell_open_pattern);
  if (!shell_open) return tl::unexpected("invalid shell-open pattern: " + shell_open.error());
  return config::StartupContext{config,
                                pages::PageStore::embedded(),
                                config::default_window_icon(),
                                config::tray_icon(),
                                config::package_info(),
                                std::move(*version),
                                std::move(*shell_open)};
}

}  // namespace velmora::app
