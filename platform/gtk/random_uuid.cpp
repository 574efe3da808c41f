/*
 * Draws a random UUID with libuuid and returns it as lower-case text.
 */
#include "platform/random.hpp"

#include <uuid/uuid.h>

namespace velmora::platform {

std::string random_uuid() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

}  // namespace velmora::platform
