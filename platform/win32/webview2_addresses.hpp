#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.hpp"

// How the program's addresses and WebView2's meet. The program names its embedded pages
// appshell://localhost/P; WebView2 serves no scheme of the program's own, so the web views reach them
// as https://appshell.localhost/P, which the resource filter answers. Any thread.
namespace velmora::platform::win32 {

// The local pages as the web view reaches them, and the pattern of the resource filter that answers them.
inline constexpr std::string_view engine_local_prefix = "https://appshell.localhost";
inline constexpr const wchar_t* engine_local_filter = L"https://appshell.localhost/*";

// An address to hand to the web view: a local page under its https form, any other as it stands.
std::string to_engine_address(std::string_view address);
// A request address from the web view as the local scheme reads it: "https://appshell." becomes
// "appshell://", any other stays as it is.
std::string from_engine_address(std::string_view address);

// The origin of a page at `address`, as WebView2 reports the address (already in its canonical form:
// host in lower case and ASCII, IPv4 in dotted form, default port dropped): nothing for an address
// without an authority (data:, about:, blob:, javascript:), for file: and for one that does not parse.
// The local pages' origin is reported as the program names it, appshell://localhost, so that the bridge
// decides on it as on every platform.
std::optional<PageOrigin> page_origin_of(std::string_view address);

}  // namespace velmora::platform::win32
