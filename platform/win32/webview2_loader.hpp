#pragma once

#include <string>

#include <tl/expected.hpp>

#include "platform/win32/webview2_compat/webview2.hpp"

namespace velmora::platform::win32 {

// The two functions of WebView2Loader.dll the backend calls.
struct WebView2Loader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) runtime_version = nullptr;
};

// Main thread. WebView2Loader.dll from the executable's own folder, loaded on first use and kept for
// the rest of the process (the objects it hands out run its code until the last is released), once it
// has found an installed WebView2 runtime. The error names what is missing.
tl::expected<WebView2Loader, std::string> webview2_loader();

}  // namespace velmora::platform::win32
