#pragma once

#include <cstdio>

namespace velmora::bench {

// The one line a start-up benchmark program writes to standard output, once its splash page has
// loaded; the driver stops its clock when the first line arrives.
inline void signal_page_loaded() {
  std::puts("splash page loaded");
  std::fflush(stdout);
}

}  // namespace velmora::bench
