/*
 * Writes prefixed notices to standard error at once, remembering which kinds were already said
 * until the process ends.
 */
#include "platform/note.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace velmora::platform {

void note(std::string_view message) {
  std::fprintf(stderr, "velmora: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

bool note_once(std::string_view kind, std::string_view message) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> said;
  {
    // The lock covers only the set, so slow output blocks no other caller's check.
    std::lock_guard lock(mutex);
    if (!said.emplace(kind).second) return false;
  }
  note(message);
  return true;
}

}  // namespace velmora::platform
