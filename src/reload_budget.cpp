#include "src/reload_budget.hpp"

namespace velmora::app {

namespace {

// A process that dies once in a while is reloaded each time; one that dies as soon as its page loads
// uses these up within seconds and ends at the error page.
constexpr std::size_t reloads_allowed = 3;
constexpr std::chrono::seconds budget_window{60};

}  // namespace

bool ReloadBudget::take(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= budget_window) reloads_.pop_front();
  if (reloads_.size() >= reloads_allowed) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace velmora::app
