#pragma once

#include <string>

#include <wrl/client.h>

#include "platform/win32/webview2_compat/webview2.hpp"

namespace velmora::platform::win32 {

// The runtime version of the SDK the program is built with (CORE_WEBVIEW_TARGET_PRODUCT_VERSION of the
// SDK's WebView2EnvironmentOptions.h, read at configure time): the runtime must be at least as new.
extern const wchar_t* const target_compatible_version;

// The options the environment is created with: the browser's arguments, the language of its pages and
// the runtime version the program is compatible with.
// The SDK's own implementation (WebView2EnvironmentOptions.h) needs WRL's implements.h, which mingw-w64
// lacks. Main thread.
Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments,
                                                                                 std::wstring language);

// The user's default user-interface language as a locale name ("zh-CN"), empty when the system has none.
std::wstring user_interface_language();

}  // namespace velmora::platform::win32
