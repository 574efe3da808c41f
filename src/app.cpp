#include "src/app.hpp"

#include "platform/fatal.hpp"
#include "src/invoke.hpp"
#include "src/page_recovery.hpp"
#include "src/second_launch.hpp"
#include "src/startup_context.hpp"
#include "src/tray.hpp"
#include "src/utils.hpp"

namespace velmora::app {

namespace {
constexpr const char* run_failed = "error while running application: ";
}

void register_handlers(AppBuilder& builder) {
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

int run() {
  AppBuilder builder;
  register_handlers(builder);
  auto context = build_startup_context();
  if (!context) platform::fatal(run_failed + context.error());
  auto backend = platform::create_shell_backend();
  auto status = builder.run(*context, *backend);
  if (!status) platform::fatal(run_failed + status.error());
  return *status;
}

}  // namespace velmora::app
