#include "platform/random.hpp"

#include <windows.h>
#include <rpc.h>

#include <algorithm>
#include <cctype>

#include "platform/fatal.hpp"

namespace velmora::platform {

// UuidCreate draws a version 4 UUID from the system's cryptographic random source. Any other answer
// than RPC_S_OK would leave the names page scripts hide behind guessable, so the program stops.
std::string random_uuid() {
  UUID id;
  if (UuidCreate(&id) != RPC_S_OK) fatal("the system gave no random UUID");
  RPC_CSTR text = nullptr;
  if (UuidToStringA(&id, &text) != RPC_S_OK) fatal("the system could not write a UUID as text");
  std::string out(reinterpret_cast<const char*>(text));
  RpcStringFreeA(&text);
  // Windows writes lower case already; the page scripts' names are lower case whatever it does.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace velmora::platform
