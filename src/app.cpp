#include "src/app.hpp"

#include "src/invoke.hpp"
#include "src/page_recovery.hpp"
#include "src/second_launch.hpp"
#include "src/tray.hpp"
#include "src/utils.hpp"

namespace velmora::app {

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
  builder.on_end_requested(quit);
}

}  // namespace velmora::app
