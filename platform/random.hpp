#pragma once

#include <string>

namespace velmora::platform {

// A random (version 4) UUID as 36 lower-case characters in the 8-4-4-4-12 form, drawn from the
// system's cryptographic random source, so that no page can guess one. Each backend supplies it from
// its system's own UUID function. Any thread.
std::string random_uuid();

}  // namespace velmora::platform
