#include "src/retry_schedule.hpp"

#include <algorithm>

namespace velmora::app {

namespace {

// Short enough that a site back within seconds is seen at once, doubling so that an offline machine
// is not kept busy.
constexpr std::chrono::seconds first_wait{1};
// A site that comes back is found within half a minute, and a machine that stays offline tries twice
// a minute.
constexpr std::chrono::seconds longest_wait{30};

}  // namespace

std::chrono::seconds RetrySchedule::next() {
  std::chrono::seconds wait = first_wait;
  // Doubling stops at the cap, so the count never overflows the wait.
  for (unsigned i = 0; i < failures_ && wait < longest_wait; ++i) wait *= 2;
  ++failures_;
  return std::min(wait, longest_wait);
}

}  // namespace velmora::app
