#include "platform/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmora::platform {

namespace {
constexpr int fatal_exit_status = 101;
}

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit: other threads may still hold locks that exit handlers would need.
  std::_Exit(fatal_exit_status);
}

}  // namespace velmora::platform
