#pragma once

#include <chrono>
#include <deque>

namespace velmora::app {

// How often a window whose web process died may reload its page: three times within a minute. A page
// that kills its process each time it loads would otherwise reload without end.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a reload at `now` stays within the budget; a reload allowed is counted.
  bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
};

}  // namespace velmora::app
