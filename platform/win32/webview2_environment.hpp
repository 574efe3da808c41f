#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tl/expected.hpp>
#include <wrl/client.h>

#include "platform/win32/web_view_host.hpp"
#include "platform/win32/webview2_compat/webview2.hpp"
#include "platform/win32/webview2_loader.hpp"

namespace velmora::platform::win32 {

// The one WebView2 environment every window's web view is made in: one browser process, one profile in
// the data folder. Made when the first web view asks for it and released with the last one, so that the
// runtime's objects are gone before the program ends. When its browser process exits, every web view of
// it is dead: the environment is made again, once, and each window makes its web view in the new one.
// Main thread.
class WebView2Environment : public std::enable_shared_from_this<WebView2Environment> {
 public:
  // The shared environment, started with this setup's data folder and browser arguments when there is
  // none; later setups share it as it is. Fails, naming what is missing, when no runtime is installed.
  static tl::expected<std::shared_ptr<WebView2Environment>, std::string> shared(const WebViewSetup& setup);

  // Calls `ready` with the environment once it exists: at once when it does, else in the order asked.
  void when_ready(std::function<void(ICoreWebView2Environment&)> ready);

  // The browser process of `dead` has exited. When `dead` is the current environment it is let go and
  // a new one started; the windows that learn of the exit later find the new one already on its way.
  void browser_exited(ICoreWebView2Environment& dead);
  // Whether `environment` is the one new web views are made in.
  bool current(ICoreWebView2Environment& environment) const { return environment_.Get() == &environment; }

 private:
  // Asks the loader for a new environment; `created` hears of it.
  tl::expected<void, std::string> start(const WebView2Loader& loader);
  void created(ICoreWebView2Environment& environment);

  std::wstring data_folder_;
  std::wstring browser_arguments_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  std::vector<std::function<void(ICoreWebView2Environment&)>> waiting_;
};

}  // namespace velmora::platform::win32
