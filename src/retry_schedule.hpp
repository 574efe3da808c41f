#pragma once

#include <chrono>

namespace velmora::app {

// The waits between attempts to reach a site that did not answer: 1, 2, 4, 8 … seconds, each twice the
// one before, up to half a minute.
class RetrySchedule {
 public:
  // The wait before the next attempt; counts the failure that asks for it.
  std::chrono::seconds next();
  // After a success the next failure starts again at the shortest wait.
  void reset() { failures_ = 0; }

 private:
  unsigned failures_ = 0;
};

}  // namespace velmora::app
