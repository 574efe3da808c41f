#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/shell.hpp"

namespace velmora::bridge {

// Texts that answer no request the bridge serves (refusals for pages it does not serve, console errors)
// go to a window's page only while the page keeps up with its scripts. Past the backlog bounds they are
// dropped, and at most one line per window and interval says how many were. Main thread.
class DroppableScripts {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Report = std::function<void(const std::string& line)>;

  DroppableScripts(Clock clock, Report report);

  // Whether a text of `bytes` may go to the window's page now; when not, it counts as dropped.
  bool admits(const platform::Window& window, std::size_t bytes);
  // When the window is gone.
  void forget(const std::string& window_label);

 private:
  struct Drops {
    std::size_t unreported = 0;
    std::optional<std::chrono::steady_clock::time_point> last_report;
  };

  Clock clock_;
  Report report_;
  std::map<std::string, Drops> drops_;
};

}  // namespace velmora::bridge
