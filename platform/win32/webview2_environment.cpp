#include "platform/win32/webview2_environment.hpp"

#include "platform/fatal.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/webview2_loader.hpp"
#include "platform/win32/webview2_options.hpp"
#include "platform/win32/wide_text.hpp"

namespace velmora::platform::win32 {

namespace {
constexpr const char* cannot_create = "the WebView2 environment cannot be created: ";
constexpr const char* too_old = "no installed Microsoft Edge WebView2 Runtime is as new as this program needs: ";
// The colour every web view of an environment shows before the program can set its own, as ARGB in
// hex: transparent. A colour set through the controller comes after the web view may already have
// shown a frame of the runtime's white, which over a transparent window is a white flash. The runtime
// reads the variable from the program's environment; the reference does not say when, so it is set
// before each environment is made. It holds for every web view: the windows that are not transparent
// give theirs the runtime's white through the controller at once.
constexpr const wchar_t* background_variable = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
constexpr const wchar_t* transparent_background = L"00000000";
}  // namespace

tl::expected<std::shared_ptr<WebView2Environment>, std::string> WebView2Environment::shared(
    const WebViewSetup& setup) {
  static std::weak_ptr<WebView2Environment> current;
  if (auto existing = current.lock()) return existing;
  auto loader = webview2_loader();
  if (!loader) return tl::unexpected(loader.error());
  auto made = std::make_shared<WebView2Environment>();
  made->data_folder_ = setup.data_folder;
  made->browser_arguments_ = to_wide(setup.browser_arguments);
  if (auto started = made->start(*loader); !started) return tl::unexpected(started.error());
  current = made;
  return made;
}

tl::expected<void, std::string> WebView2Environment::start(const WebView2Loader& loader) {
  if (!SetEnvironmentVariableW(background_variable, transparent_background)) {
    return tl::unexpected(cannot_create + std::string("SetEnvironmentVariableW: ") + system_error_text(GetLastError()));
  }
  auto options = make_environment_options(browser_arguments_, user_interface_language());
  std::weak_ptr<WebView2Environment> weak = weak_from_this();
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [weak](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        // Without its environment no window can show a page: the program cannot carry on.
        if (FAILED(result) || environment == nullptr) fatal(cannot_create + system_error_text(static_cast<DWORD>(result)));
        // When every window went before the environment came, it is let go here.
        if (auto self = weak.lock()) self->created(*environment);
        return S_OK;
      });
  const HRESULT started = loader.create_environment(nullptr, data_folder_.c_str(), options.Get(), handler.Get());
  // The loader finds a runtime but none compatible with the options' target version.
  if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return tl::unexpected(too_old + to_utf8(target_compatible_version));
  if (FAILED(started)) return tl::unexpected(cannot_create + system_error_text(static_cast<DWORD>(started)));
  return {};
}

void WebView2Environment::when_ready(std::function<void(ICoreWebView2Environment&)> ready) {
  if (environment_) return ready(*environment_.Get());
  waiting_.push_back(std::move(ready));
}

void WebView2Environment::created(ICoreWebView2Environment& environment) {
  environment_ = &environment;
  for (auto& ready : std::exchange(waiting_, {})) ready(*environment_.Get());
}

void WebView2Environment::browser_exited(ICoreWebView2Environment& dead) {
  // Another window heard of this exit first, and the new environment is on its way or here.
  if (environment_.Get() != &dead) return;
  environment_.Reset();
  auto loader = webview2_loader();
  if (!loader) fatal(cannot_create + loader.error());
  if (auto started = start(*loader); !started) fatal(started.error());
}

}  // namespace velmora::platform::win32
