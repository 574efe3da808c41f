#pragma once

#include <string>

#include <wrl/client.h>

#include "platform/win32/webview2_compat/webview2.hpp"

namespace velmora::platform::win32 {

// The options the environment is created with: the browser's arguments and the language of its pages.
// The SDK's own implementation (WebView2EnvironmentOptions.h) needs WRL's implements.h, which mingw-w64
// lacks. Main thread.
Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments,
                                                                                 std::wstring language);

// The user's default user-interface language as a locale name ("zh-CN"), empty when the system has none.
std::wstring user_interface_language();

}  // namespace velmora::platform::win32
