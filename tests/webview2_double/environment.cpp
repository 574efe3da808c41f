#include "tests/webview2_double/environment.hpp"

#include "tests/webview2_double/controller.hpp"
#include "tests/webview2_double/world.hpp"

namespace velmora::webview2_double {

int Environment::last_view_ = 0;

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (parent == nullptr || handler == nullptr) return E_INVALIDARG;
  if (browser_gone_) {
    record({{"event", "dead_call"}, {"method", "CreateCoreWebView2Controller"}});
    return invalid_state;
  }
  const int number = ++last_view_;
  wchar_t title[256] = L"";
  GetWindowTextW(parent, title, 256);
  record({{"event", "controller"}, {"view", number}, {"parent_title", narrow(title)}});
  auto controller = make_object<Controller>(number, make_object<WebView>(number, ComPtr<Environment>(this)));
  controller->put_ParentWindow(parent);
  dispatcher().post([handler = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler), controller,
                     environment = ComPtr<Environment>(this)] {
    // The browser process exited before the controller was handed over.
    if (environment->browser_gone()) return void(handler->Invoke(invalid_state, nullptr));
    handler->Invoke(S_OK, controller.Get());
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  auto made = make_object<ResourceResponse>(content, status, reason ? reason : L"", headers ? headers : L"");
  *response = made.Detach();
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = co_task_copy(runtime_version);
  return S_OK;
}

}  // namespace velmora::webview2_double
