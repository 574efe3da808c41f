#include "src/second_launch.hpp"

#include "src/labels.hpp"
#include "src/tray.hpp"

namespace velmora::app {

void on_second_launch(platform::Shell& shell) {
  if (shell.find_window(splash_label)) return;
  if (const platform::WindowPtr main = shell.find_window(main_label)) bring_forward(*main);
}

}  // namespace velmora::app
