// The product's web view is WebView2, which this build does not contain yet: a window cannot be made
// without its page, so start-up stops with this text, on standard error, and the status of a failed
// start.
#include "platform/win32/web_view_host.hpp"

namespace velmora::platform::win32 {

tl::expected<std::unique_ptr<WebViewHost>, std::string> create_web_view_host(HWND, const WebViewSetup&, WebViewEvents&) {
  return tl::unexpected(std::string("this build has no web view engine"));
}

}  // namespace velmora::platform::win32
