#include "platform/note.hpp"

#include <cstdio>

namespace velmora::platform {

void note(std::string_view message) {
  std::fprintf(stderr, "velmora: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

}  // namespace velmora::platform
